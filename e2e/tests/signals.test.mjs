// A stop asked by the system (logout, shutdown, kill, Ctrl+C, a closed terminal) ends
// the program as closing its window does, without the question a person's close gets:
// status 0, the page's storage written, and whatever runs stopped at its next safe
// point. What reached the pedal is counted by the simulator, what reached the library
// is read from the disk.
import assert from 'node:assert/strict';
import { open, readdir, mkdir, stat } from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';
import {
  click,
  dropFiles,
  dropSocketEnv,
  dropTestProgramPath,
  hiddenOf,
  libraryIn,
  makeHome,
  pedalRequests,
  READY,
  removeHome,
  startHeldRestore,
  startProgram,
  startWithPedal,
  waitFor,
  writeBackup,
  writesReceived,
} from '../support/index.mjs';

const GUARD_MS = 60_000;
// The end is wanted within 10 s; this guard leaves a loaded machine room. The times
// measured are reported, not judged.
const END_GUARD_MS = 30_000;

// Sends `signal` and waits for the process to be gone: how it ended and how long that took.
async function signalAndWait(app, signal) {
  const sent = Date.now();
  app.child.kill(signal);
  let timer;
  const ended = await Promise.race([app.exited, new Promise((resolve) => (timer = setTimeout(resolve, END_GUARD_MS, null)))]);
  clearTimeout(timer);
  assert.ok(ended, `the program still runs ${END_GUARD_MS} ms after ${signal}: ${app.stderr()}`);
  return { ...ended, ms: Date.now() - sent };
}

async function entriesOf(folder) {
  return readdir(folder).catch((error) => {
    if (error.code === 'ENOENT') return [];
    throw error;
  });
}

describe('ending on a signal', () => {
  it('keeps what the page stored just before SIGTERM, SIGINT or SIGHUP and ends with status 0', async (t) => {
    const home = await makeHome();
    try {
      let expected = null;
      for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
        const app = await startProgram({ home });
        assert.equal(await app.page.evaluate(() => localStorage.getItem('e2e.signal')), expected);
        await app.page.evaluate((value) => localStorage.setItem('e2e.signal', value), signal);
        const ended = await signalAndWait(app, signal);
        t.diagnostic(`idle, ${signal}: ended in ${ended.ms} ms`);
        assert.deepEqual({ code: ended.code, signal: ended.signal }, { code: 0, signal: null }, `${signal}: ${app.stderr()}`);
        await app.browser.close().catch(() => {});
        expected = signal;
      }
      const last = await startProgram({ home });
      const kept = await last.page.evaluate(() => localStorage.getItem('e2e.signal'));
      assert.deepEqual(await last.quit(), { code: 0, signal: null });
      assert.equal(kept, 'SIGHUP');
    } finally {
      await removeHome(home);
    }
  });
});

describe('a signal while a long job runs, the pedal holding its answer', () => {
  async function startReady(options = {}) {
    const pedal = await startWithPedal(options);
    await READY['sound read'](pedal.page).catch(async (error) => {
      await pedal.stop();
      throw error;
    });
    return pedal;
  }

  it('Backup ALL: ends without a question, saves no backup, and nothing follows the read on the wire', async (t) => {
    const pedal = await startReady();
    const { page, sim, app, home } = pedal;
    try {
      await click(page, 'nav-library');
      assert.equal(await sim.control('hold PRESET_READ'), 'ok');
      const readsBefore = await pedalRequests(sim, 'PRESET_READ');
      await click(page, 'backup-all');
      await waitFor(async () => (await pedalRequests(sim, 'PRESET_READ')) > readsBefore, GUARD_MS, 'a read on the wire');
      const readsAtSignal = await pedalRequests(sim, 'PRESET_READ');
      const ended = await signalAndWait(app, 'SIGTERM');
      t.diagnostic(`Backup ALL, SIGTERM: ended in ${ended.ms} ms`);
      assert.equal(ended.code, 0);
      // The page keeps reads queued ahead: they are dropped, never sent.
      assert.ok((await pedalRequests(sim, 'PRESET_READ')) <= readsAtSignal + 1);
      assert.deepEqual(await entriesOf(path.join(libraryIn(home), 'backups')), []);
    } finally {
      await pedal.stop();
    }
  });

  it('Restore ALL: ends without a question once the write on the wire has had its time-out; no slot after it is written', async (t) => {
    const pedal = await startReady({ beforeStart: writeBackup });
    const { sim, app } = pedal;
    try {
      const reached = await startHeldRestore(pedal);
      const ended = await signalAndWait(app, 'SIGTERM');
      t.diagnostic(`Restore ALL, SIGTERM: ended in ${ended.ms} ms`);
      assert.equal(ended.code, 0);
      assert.equal(await writesReceived(sim), reached);
    } finally {
      await sim.control('release PRESET_WRITE').catch(() => {});
      await pedal.stop();
    }
  });
});

// A WAV of `bytes` sample bytes, written as data (no holes), 16-bit mono at 48 kHz.
async function writeLargeWav(file, bytes) {
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + bytes, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(48000, 24);
  header.writeUInt32LE(96000, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36);
  header.writeUInt32LE(bytes, 40);
  const piece = Buffer.alloc(16 << 20);
  for (let i = 0; i < piece.length; i++) piece[i] = (i * 37) & 0xff;
  const handle = await open(file, 'w');
  try {
    await handle.write(header);
    for (let left = bytes; left > 0; left -= piece.length) await handle.write(piece, 0, Math.min(left, piece.length));
  } finally {
    await handle.close();
  }
}

// The copy under way in `folder`, once it holds data: its name and size.
async function copyUnderWay(folder, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    for (const name of await entriesOf(folder)) {
      const size = await stat(path.join(folder, name)).then(
        (s) => s.size,
        () => 0,
      );
      if (size > 0) return { name, size };
    }
    await new Promise((resolve) => setTimeout(resolve, 2));
  }
  throw new Error(`no copy began in ${folder}`);
}

describe('a signal while a dropped file is copied into the library', () => {
  it('stops the copy part-way and leaves no file of it in the library', async (t) => {
    const home = await makeHome();
    let app;
    try {
      const desk = path.join(home, 'desk');
      await mkdir(desk, { recursive: true });
      const source = path.join(desk, 'long take.wav');
      const size = 44 + 1_200_000_000;
      await writeLargeWav(source, size - 44);
      app = await startProgram({ home, program: dropTestProgramPath, env: dropSocketEnv(home) });
      const { page } = app;
      await dropFiles(home, [source], { x: 400, y: 300 });
      await waitFor(async () => !(await hiddenOf(page, 'drop-kind-modal')), GUARD_MS, 'the kind dialog');
      await click(page, 'drop-kind-sample');
      const samples = path.join(libraryIn(home), 'samples');
      const copy = await copyUnderWay(samples, GUARD_MS);
      // Far from done: the rest could not be copied before the signal lands.
      assert.ok(copy.size < size / 4, `the copy was at ${copy.size} of ${size} bytes when first seen`);
      const ended = await signalAndWait(app, 'SIGTERM');
      t.diagnostic(`drop copy of ${size} bytes, SIGTERM at ${copy.size} bytes: ended in ${ended.ms} ms`);
      assert.equal(ended.code, 0);
      assert.deepEqual(await entriesOf(samples), []);
      assert.equal((await stat(source)).size, size);
    } finally {
      await app?.kill();
      await removeHome(home);
    }
  });
});
