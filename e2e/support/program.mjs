// Starts the real program offscreen with a debugging port, in a home folder of
// its own, and connects Playwright to its page.
import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const buildDir = process.env.VESPARO_BUILD_DIR ? path.resolve(process.env.VESPARO_BUILD_DIR) : path.join(root, 'build');
export const programPath = path.join(buildDir, 'src/shell/vesparo-librarian');
export const invokePath = path.join(buildDir, 'tools/invoke/vesparo-invoke');
export const brokenConfigProgramPath = path.join(buildDir, 'tests/shell/vesparo-librarian-broken-config');
// The program whose second start waits $VESPARO_TEST_HANDOVER_BOUND_MS for a running one.
export const handoverTestProgramPath = path.join(buildDir, 'tests/shell/vesparo-librarian-handover-test');
export const artefactDir = path.join(root, 'e2e/results');

// Generous: only a guard against a hang, never a measure.
export const START_TIMEOUT_MS = 60_000;

export async function makeHome() {
  return mkdtemp(path.join(os.tmpdir(), 'vesparo-e2e-home-'));
}

// Where the program keeps its library inside a home folder.
export function libraryIn(home) {
  return path.join(dataFolderIn(home), 'library');
}

// The program's data folder inside a home folder.
export function dataFolderIn(home) {
  return path.join(home, 'data', 'com.tornwick.vesparo-librarian');
}

export async function removeHome(home) {
  // A program the test did not start itself (the restarted one) may still be
  // writing its profile for a moment after it was told to exit.
  await rm(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 250 });
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/** The offscreen screen's size unless a test asks for another: larger than the configured window. */
export const LARGE_SCREEN = { width: 1920, height: 1080 };

/** A screen of this size for the offscreen platform, described in a file in `home`. */
function offscreenPlatform(home, screen) {
  const file = path.join(home, `offscreen-${screen.width}x${screen.height}.json`);
  const screens = [{ name: 'test', x: 0, y: 0, width: screen.width, height: screen.height, logicalDpi: 96 }];
  writeFileSync(file, JSON.stringify({ screens }));
  return `offscreen:configfile=${file}`;
}

export function programEnvironment({ home, port, simulator, screen = LARGE_SCREEN }) {
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_RUNTIME_DIR: path.join(home, 'runtime'),
    QT_QPA_PLATFORM: offscreenPlatform(home, screen),
  };
  if (port !== undefined) env.QTWEBENGINE_REMOTE_DEBUGGING = `127.0.0.1:${port}`;
  // The engine refuses to start as root with its sandbox on.
  if (process.getuid && process.getuid() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
  if (simulator) env.VESPARO_SIMULATOR = simulator;
  else delete env.VESPARO_SIMULATOR;
  return env;
}

export async function waitFor(check, timeoutMs, what) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  while (Date.now() < deadline) {
    try {
      const value = await check();
      if (value) return value;
    } catch (error) {
      lastError = error;
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`timed out waiting for ${what}${lastError ? `: ${lastError.message}` : ''}`);
}

// Runs a program to its end and collects what it said.
export function runToEnd(program, env, timeoutMs = START_TIMEOUT_MS) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (chunk) => (stdout += chunk));
    child.stderr.on('data', (chunk) => (stderr += chunk));
    let timedOut = false;
    const timer = setTimeout(() => {
      timedOut = true;
      child.kill('SIGKILL');
    }, timeoutMs);
    child.on('error', reject);
    // Settled only once the program is gone, so a test never leaves it behind.
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      if (timedOut) reject(new Error(`${program} did not end within ${timeoutMs} ms: ${stderr}`));
      else resolve({ code, signal, stdout, stderr });
    });
  });
}

// Connects to the program's debugging port and waits for its page to be ready.
export async function connectToPage(endpoint) {
  const browser = await chromium.connectOverCDP(endpoint, { noDefaults: true });
  const page = await waitFor(
    () =>
      browser
        .contexts()
        .flatMap((context) => context.pages())
        .find((p) => p.url().startsWith('app://localhost/')),
    START_TIMEOUT_MS,
    'the page',
  );
  await page.waitForFunction(() => document.readyState === 'complete' && window.__VESPARO_BRIDGE__ !== undefined, null, {
    timeout: START_TIMEOUT_MS,
  });
  return { browser, page };
}

// The engine binds the debugging port itself and says how that went: a port taken
// between choosing and binding shows only here, and the program then starts again on
// another.
const DEBUGGING_PORT_BOUND = 'Remote debugging server started successfully';
const DEBUGGING_PORT_TAKEN = 'Cannot start http server for devtools';
const START_ATTEMPTS = 5;

// The program started, what it says on standard error as it comes (`stderr`), how it ended
// (`ended`, null while it runs) and `exited`, which settles then.
export function launchProgram(program, env) {
  const child = spawn(program, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  const launched = { child, stderr: '', ended: null };
  child.stderr.on('data', (chunk) => (launched.stderr += chunk));
  launched.exited = new Promise((resolve) => {
    child.on('exit', (code, signal) => {
      launched.ended = { code, signal };
      resolve(launched.ended);
    });
  });
  // Ends it at once, if it still runs, and waits until it is gone.
  launched.kill = async () => {
    if (!launched.ended) child.kill('SIGKILL');
    return launched.exited;
  };
  return launched;
}

// Launches the program until its engine has bound a free debugging port; its port and
// the launched program.
async function launchOnFreePort(program, env, environment) {
  for (let attempt = 1; ; attempt++) {
    const port = await freePort();
    const launched = launchProgram(program, { ...programEnvironment({ ...environment, port }), ...env });
    try {
      const outcome = await waitFor(
        async () =>
          (launched.stderr.includes(DEBUGGING_PORT_BOUND) && 'bound') ||
          (launched.stderr.includes(DEBUGGING_PORT_TAKEN) && 'taken') ||
          (launched.ended && 'ended'),
        START_TIMEOUT_MS,
        'the debugging port',
      );
      if (outcome === 'ended') {
        throw new Error(`the program ended (${JSON.stringify(launched.ended)}): ${launched.stderr}`);
      }
      if (outcome === 'bound') return { launched, port };
    } finally {
      if (!launched.stderr.includes(DEBUGGING_PORT_BOUND)) await launched.kill();
    }
    if (attempt === START_ATTEMPTS) throw new Error(`the debugging port was taken ${attempt} times running`);
  }
}

// `program` and `env` for a test build of the program and what it reads besides. A start
// that fails leaves no program behind.
export async function startProgram({ home, simulator, program = programPath, env = {}, screen } = {}) {
  const { launched, port } = await launchOnFreePort(program, env, { home, simulator, screen });
  const { child, exited } = launched;
  const stderr = () => launched.stderr;
  const ended = () => launched.ended;

  const endpoint = `http://127.0.0.1:${port}`;
  let browser;
  let page;
  try {
    await waitFor(
      async () => {
        if (ended()) throw new Error(`the program ended (${JSON.stringify(ended())}): ${stderr()}`);
        const response = await fetch(`${endpoint}/json/version`);
        return response.ok;
      },
      START_TIMEOUT_MS,
      'the debugging port',
    );
    ({ browser, page } = await connectToPage(endpoint));
  } catch (error) {
    await launched.kill();
    throw error;
  }
  // An exception the page did not catch is a fault whatever the test looks at.
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(error.stack || error.message));
  const checkPageErrors = () => {
    const errors = pageErrors.splice(0);
    if (errors.length > 0) throw new Error(`uncaught page error:\n${errors.join('\n')}`);
  };

  return {
    child,
    browser,
    page,
    endpoint,
    exited,
    stderr,
    // Throws with the page's uncaught errors since the last call, if there were any.
    checkPageErrors,
    // Ends the program at once, if it still runs, for a test that failed on the way.
    async kill() {
      await browser.close().catch(() => {});
      return launched.kill();
    },
    // Ends the program the way the page would, so the engine writes its storage; then
    // throws if the page had an uncaught error not yet checked.
    async quit() {
      if (!ended()) {
        await page.evaluate(() => window.__VESPARO_BRIDGE__.invoke('plugin:process|exit', { code: 0 })).catch(() => {});
      }
      await browser.close().catch(() => {});
      const timer = setTimeout(() => child.kill('SIGKILL'), START_TIMEOUT_MS);
      const result = await exited;
      clearTimeout(timer);
      checkPageErrors();
      return result;
    },
  };
}

// Calls the bridge from inside the page; answers {ok, value} or {ok: false, error}.
export function invokeInPage(page, command, args) {
  return page.evaluate(
    ([command, args]) =>
      window.__VESPARO_BRIDGE__.invoke(command, args).then(
        (value) => ({ ok: true, value }),
        (error) => ({ ok: false, error }),
      ),
    [command, args],
  );
}
