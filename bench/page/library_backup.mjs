// Backup of all 128 slots and Restore ALL of them, from the LIBRARY page of the
// real window, against the simulated pedal at USB full-speed timing
// (pedalsim --pace: one report a millisecond each way). Each run is timed
// inside the page from the button press to its final status, and set against
// its wire floor: every report the run's requests and replies must carry, at
// one millisecond each, one request after another.
//   node bench/page/library_backup.mjs [build folder]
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

const REPEATS = Number(process.env.REPEATS ?? 3);
const GUARD_MS = 120_000;
const GOAL = 1.3;

// Reports of one message: 58 payload bytes ride in each 64-byte report.
const reports = (payloadBytes) => Math.max(1, Math.ceil(payloadBytes / 58));
const STREAM_SUBSCRIBE_MS = reports(3) + reports(1);
const PRESET_READ_MS = reports(1) + reports(260);
const PRESET_WRITE_MS = reports(259) + reports(1);
const META_READ_MS = reports(1) + reports(45);
// A backup pauses and resumes both streams around 128 reads; a restore writes
// each slot and re-reads its name for the slot list.
const BACKUP_FLOOR_MS = 4 * STREAM_SUBSCRIBE_MS + 128 * PRESET_READ_MS;
const RESTORE_FLOOR_MS = 128 * (PRESET_WRITE_MS + META_READ_MS);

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

// Runs inside the page: presses a button and resolves with the milliseconds
// until the status element's text matches.
function pressAndTime({ button, status, done }) {
  return new Promise((resolve) => {
    const el = document.getElementById(status);
    const pattern = new RegExp(done);
    let start = 0;
    const observer = new MutationObserver(() => {
      if (pattern.test(el.textContent)) {
        observer.disconnect();
        resolve({ ms: performance.now() - start, text: el.textContent });
      }
    });
    observer.observe(el, { childList: true, characterData: true, subtree: true });
    start = performance.now();
    document.getElementById(button).click();
  });
}

// Runs inside the page: the road alone, without the page's work around it.
// The same 128 reads sent bare through the bridge one after another, the save
// of what they read to disk, then the restore's 128 writes (each slot's own
// image back) with their name re-reads.
async function bareRuns(stamp) {
  const bridge = window.__VESPARO_BRIDGE__;
  const images = [];
  let start = performance.now();
  for (let slot = 0; slot < 128; slot++) images.push((await bridge.invoke('preset_read', { slot })).vps);
  const readsMs = performance.now() - start;
  const files = images.map((vps, slot) => ({ file_name: `slot${String(slot).padStart(3, '0')}.vps`, vps }));
  start = performance.now();
  await bridge.invoke('backup_save_all', { stamp, files, manifest: '{}' });
  const saveMs = performance.now() - start;
  start = performance.now();
  for (let slot = 0; slot < 128; slot++) {
    await bridge.invoke('preset_write', { slot, vps: images[slot] });
    await bridge.invoke('preset_meta_read', { slot });
  }
  return { readsMs, saveMs, writesMs: performance.now() - start };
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
  await until(() => page.evaluate(() => window.__VESPARO_EDITOR__?.editState.editBuffer != null), 'the first read of the buffer');
  // The connect's own scan of the slot names must not share the wire with the runs.
  await until(
    () => page.evaluate(() => document.getElementById('slots-status').textContent === '128 slots'),
    'the connect’s slot scan',
  );
  await page.click('#nav-library');

  const report = { backupFloorMs: BACKUP_FLOOR_MS, restoreFloorMs: RESTORE_FLOOR_MS, runs: [] };
  console.log(`wire floor: backup ${BACKUP_FLOOR_MS} ms, restore ${RESTORE_FLOOR_MS} ms (one report a millisecond each way)`);
  for (let repeat = 0; repeat < REPEATS; repeat++) {
    // Backup folders are named to the second.
    await sleep(1100);
    const backup = await page.evaluate(pressAndTime, { button: 'backup-all', status: 'backup-status', done: '^(OK|failed)' });
    await until(
      () => page.evaluate(() => document.querySelectorAll('#backup-list .lib-load').length > 0),
      'the backup listed',
    );
    await page.evaluate(() => document.querySelector('#backup-list .lib-load').click());
    await until(() => page.evaluate(() => /^Pick a slot/.test(document.getElementById('restore-status').textContent)), 'the dialog');
    await page.click('#restore-all');
    const restore = await page.evaluate(pressAndTime, { button: 'restore-all', status: 'restore-status', done: '^Done' });
    await page.click('#restore-cancel');
    const bare = await page.evaluate(bareRuns, `bench_${repeat}`);
    const saveMs = bare.saveMs;
    const run = {
      backupMs: backup.ms,
      backupRatio: backup.ms / BACKUP_FLOOR_MS,
      saveMs,
      readsRatio: (backup.ms - saveMs) / BACKUP_FLOOR_MS,
      backupStatus: backup.text,
      restoreMs: restore.ms,
      restoreRatio: restore.ms / RESTORE_FLOOR_MS,
      restoreStatus: restore.text,
      bareReadsRatio: bare.readsMs / (128 * PRESET_READ_MS),
      bareWritesRatio: bare.writesMs / RESTORE_FLOOR_MS,
    };
    report.runs.push(run);
    console.log(
      `backup: ${run.backupMs.toFixed(0)} ms = ${run.backupRatio.toFixed(2)}× floor, of which a save to disk takes about ` +
        `${run.saveMs.toFixed(0)} ms; without it ${run.readsRatio.toFixed(2)}× (${run.backupStatus}) | ` +
        `restore: ${run.restoreMs.toFixed(0)} ms = ${run.restoreRatio.toFixed(2)}× floor (${run.restoreStatus}) | ` +
        `the same requests sent bare: reads ${run.bareReadsRatio.toFixed(2)}×, writes ${run.bareWritesRatio.toFixed(2)}×`,
    );
  }
  const best = (key) => Math.min(...report.runs.map((r) => r[key]));
  console.log(
    `best of ${REPEATS}: backup ${best('backupRatio').toFixed(2)}× (${best('readsRatio').toFixed(2)}× without the save), ` +
      `restore ${best('restoreRatio').toFixed(2)}×; bare reads ${best('bareReadsRatio').toFixed(2)}×, ` +
      `bare writes ${best('bareWritesRatio').toFixed(2)}×; goal ≤ ${GOAL}×: ` +
      `${best('backupRatio') <= GOAL && best('restoreRatio') <= GOAL ? 'met' : 'NOT met'}`,
  );
  console.log(`pedal requests served: ${await control(simDir, 'requests')}`);
  await browser.close().catch(() => {});
  await writeFile(path.join(buildDir, 'library-backup-bench.json'), JSON.stringify(report, null, 2));
} finally {
  await cleanUp();
}
