// The slot picker's listing of all 128 slots from inside the real page,
// against the simulated pedal at USB full-speed timing (pedalsim --pace), with
// both streams on as after every connect. Each of REPEATS openings (10 by
// default) is timed from the opening to the last row; the figure is its ratio
// to the wire floor: 128 request/reply pairs of one report each way, 2 ms a pair.
//   node bench/page/picker_listing.mjs [build folder]
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const buildDir = path.resolve(process.argv[2] ?? process.env.BUILD_DIR ?? path.join(root, 'build'));
const { chromium } = await import(
  pathToFileURL(path.join(root, 'e2e/node_modules/playwright-core/index.mjs')).href
);

const REPEATS = Number(process.env.REPEATS ?? 10);
const SLOTS = 128;
const PAIR_FLOOR_MS = 2;
const FLOOR_MS = SLOTS * PAIR_FLOOR_MS;
const GOAL_RATIO = 1.3;
const GUARD_MS = 60_000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(check, what) {
  const deadline = Date.now() + GUARD_MS;
  while (Date.now() < deadline) {
    try {
      if (await check()) return;
    } catch {}
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function control(dir, line) {
  return new Promise((resolve, reject) => {
    const socket = net.createConnection(path.join(dir, 'control.sock'));
    let answer = '';
    socket.on('error', reject);
    socket.on('data', (chunk) => {
      answer += chunk;
      if (answer.includes('\n')) {
        socket.end();
        resolve(answer.trim());
      }
    });
    socket.on('connect', () => socket.write(`${line}\n`));
  });
}

// Runs inside the page: the same 128 reads without the picker, to tell the
// page's share from the link's.
async function bareReads() {
  const started = performance.now();
  for (let slot = 0; slot < 128; slot++) await window.__VESPARO_BRIDGE__.invoke('preset_meta_read', { slot });
  return performance.now() - started;
}

// Runs inside the page: one opening of Save As until its listing has ended.
async function listOnce() {
  const started = performance.now();
  await window.__VESPARO_BANKS__.openSaveAs();
  const ms = performance.now() - started;
  const rows = document.querySelectorAll('#saveas-list tr').length;
  const status = document.getElementById('saveas-status').textContent;
  document.getElementById('saveas-cancel').click();
  return { ms, rows, status };
}

const simDir = await mkdtemp(path.join(os.tmpdir(), 'vesparo-bench-sim-'));
const home = await mkdtemp(path.join(os.tmpdir(), 'vesparo-bench-home-'));
const children = [];
const cleanUp = async () => {
  for (const child of children) if (child.exitCode === null) child.kill('SIGKILL');
  await rm(simDir, { recursive: true, force: true });
  await rm(home, { recursive: true, force: true });
};

try {
  const sim = spawn(path.join(buildDir, 'tools/pedalsim/pedalsim'), ['--dir', simDir, '--pace'], { stdio: 'ignore' });
  children.push(sim);
  await until(() => existsSync(path.join(simDir, 'control.sock')) && existsSync(path.join(simDir, 'hid.sock')), 'pedalsim');

  const port = await freePort();
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_RUNTIME_DIR: path.join(home, 'runtime'),
    QT_QPA_PLATFORM: 'offscreen',
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
    VESPARO_SIMULATOR: simDir,
  };
  if (process.getuid && process.getuid() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
  const program = spawn(path.join(buildDir, 'src/shell/vesparo-librarian'), [], { env, stdio: 'ignore' });
  children.push(program);

  const endpoint = `http://127.0.0.1:${port}`;
  await until(async () => (await fetch(`${endpoint}/json/version`)).ok, 'the debugging port');
  const browser = await chromium.connectOverCDP(endpoint, { noDefaults: true });
  let page;
  await until(() => (page = browser.contexts().flatMap((c) => c.pages()).find((p) => p.url().startsWith('app://'))), 'the page');
  await until(() => page.evaluate(() => window.__VESPARO_BANKS__?.bankState.bankAssign != null), 'the bank table');
  await until(async () => /viz on .* telemetry on/.test(await control(simDir, 'streams')), 'both streams on');
  await sleep(1000); // past the connect's own reads

  const runs = [];
  const bares = [];
  for (let i = 0; i < REPEATS; i++) {
    const run = await page.evaluate(listOnce);
    if (run.rows !== SLOTS) throw new Error(`listing ${i} ended with ${run.rows} rows: ${run.status}`);
    runs.push(run.ms);
    const bare = await page.evaluate(bareReads);
    bares.push(bare);
    console.log(
      `listing ${i + 1}: ${run.ms.toFixed(1)} ms (${(run.ms / FLOOR_MS).toFixed(2)}× the floor); ` +
        `the same reads without the picker ${bare.toFixed(1)} ms (${(bare / FLOOR_MS).toFixed(2)}×)`,
    );
  }
  const bareMedian = [...bares].sort((a, b) => a - b)[Math.floor(bares.length / 2)];
  const sorted = [...runs].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  const ratio = median / FLOOR_MS;
  console.log(
    `128 slots listed: median ${median.toFixed(1)} ms, best ${sorted[0].toFixed(1)} ms, worst ${sorted.at(-1).toFixed(1)} ms; ` +
      `wire floor ${FLOOR_MS} ms; median ${ratio.toFixed(2)}× the floor; goal ≤ ${GOAL_RATIO}×: ${ratio <= GOAL_RATIO ? 'met' : 'NOT met'}`,
  );
  console.log(
    `the same 128 reads without the picker: median ${bareMedian.toFixed(1)} ms, ${(bareMedian / FLOOR_MS).toFixed(2)}× the floor ` +
      `(the picker's own share: ${(median - bareMedian).toFixed(1)} ms)`,
  );
  await browser.close().catch(() => {});
  await writeFile(
    path.join(buildDir, 'picker-listing-bench.json'),
    JSON.stringify({ floorMs: FLOOR_MS, runsMs: runs, medianMs: median, ratio, goalRatio: GOAL_RATIO, bareReadsMs: bares, bareMedianMs: bareMedian }, null, 2),
  );
} finally {
  await cleanUp();
}
