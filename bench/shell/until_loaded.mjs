// Starts a Qt WebEngine program offscreen and ends once its page has loaded:
// the span hyperfine measures. The program is killed at once afterwards.
//   node until_loaded.mjs <program> [home folder]
import { spawn } from 'node:child_process';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { chromium } = await import(
  pathToFileURL(path.join(root, 'e2e/node_modules/playwright-core/index.mjs')).href
);

const [program, home] = process.argv.slice(2);
const GUARD_MS = 60_000;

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

const port = await freePort();
const env = { ...process.env, QT_QPA_PLATFORM: 'offscreen', QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` };
if (home) Object.assign(env, { HOME: home, XDG_DATA_HOME: path.join(home, 'data') });
if (process.getuid && process.getuid() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
const child = spawn(program, [], { env, stdio: 'ignore' });
const guard = setTimeout(() => {
  child.kill('SIGKILL');
  console.error(`${program}: no loaded page within ${GUARD_MS} ms`);
  process.exit(1);
}, GUARD_MS);

const endpoint = `http://127.0.0.1:${port}`;
for (;;) {
  try {
    if ((await fetch(`${endpoint}/json/version`)).ok) break;
  } catch {}
  await new Promise((resolve) => setTimeout(resolve, 10));
}
const browser = await chromium.connectOverCDP(endpoint, { noDefaults: true });
let page;
while (!(page = browser.contexts().flatMap((c) => c.pages())[0])) {
  await new Promise((resolve) => setTimeout(resolve, 10));
}
await page.waitForFunction(() => document.readyState === 'complete' && document.title !== '', null, {
  polling: 10,
  timeout: GUARD_MS,
});
clearTimeout(guard);
const exited = new Promise((resolve) => child.on('exit', resolve));
child.kill('SIGKILL');
await exited;
process.exit(0);
