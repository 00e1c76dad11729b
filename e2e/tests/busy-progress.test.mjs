// The busy overlay's progress bar in the real window, driven by the back end's
// "storage://progress" events while a WAV from the local library is placed into
// a slot of the simulated pedal's drive.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { readdir, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { before, describe, it } from 'node:test';
import { bundleForPage, artefactDir, invokeInPage, START_TIMEOUT_MS, pedalProgramForSuite } from '../support/index.mjs';

// The frame's own busy helper, so the overlay is shown exactly as the pages show it.
const BUSY_SOURCE = `
export { showBusy } from './main/busy';
export { translate } from './i18n';
`;

function wav16Mono(rate, frames, hz) {
  const data = Buffer.alloc(frames * 2);
  for (let i = 0; i < frames; i++) {
    data.writeInt16LE(Math.round(12000 * Math.sin((2 * Math.PI * hz * i) / rate)), i * 2);
  }
  const header = Buffer.alloc(44);
  header.write('RIFF', 0, 'ascii');
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8, 'ascii');
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20); // PCM
  header.writeUInt16LE(1, 22); // mono
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36, 'ascii');
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

// What the bar must say for one event, from the event alone.
function expectedDisplay({ phase, done, total }) {
  const percent = Math.floor((done / total) * 100);
  const kb = (bytes) => Math.floor(bytes / 1024 + 0.5);
  const label = phase === 'write' ? 'writing' : 'verifying';
  return { width: `${percent}%`, sub: `${label} ${percent}% (${kb(done)}/${kb(total)} KB)` };
}

// Records, for every progress event, what the overlay shows right after the
// frame's own listener (registered at start-up, so called first) has handled it.
function recordProgress(page) {
  return page.evaluate(() => {
    window.__progressSeen = [];
    const el = (id) => document.getElementById(id);
    return window.__VESPARO_BRIDGE__
      .listen('storage://progress', (e) => {
        window.__progressSeen.push({
          payload: e.payload,
          overlayHidden: el('busy-overlay').hidden,
          barHidden: el('busy-prog').hidden,
          subHidden: el('busy-sub').hidden,
          sub: el('busy-sub').textContent,
          width: el('busy-prog-fill').style.width,
        });
      })
      .then((unlisten) => {
        window.__stopRecording = unlisten;
      });
  });
}

async function stopRecording(page) {
  return page.evaluate(() => {
    window.__stopRecording();
    return window.__progressSeen;
  });
}

function overlayState(page) {
  return page.evaluate(() => {
    const el = (id) => document.getElementById(id);
    const tab = el('nav-library').getBoundingClientRect();
    const onTop = document.elementFromPoint(tab.x + tab.width / 2, tab.y + tab.height / 2);
    return {
      shown: getComputedStyle(el('busy-overlay')).display !== 'none',
      text: el('busy-text').textContent,
      barShown: getComputedStyle(el('busy-prog')).display !== 'none',
      sub: el('busy-sub').textContent,
      subShown: getComputedStyle(el('busy-sub')).display !== 'none',
      width: el('busy-prog-fill').style.width,
      coversTabs: el('busy-overlay').contains(onTop),
    };
  });
}

describe('the busy overlay during a drive write', () => {
  const pedal = pedalProgramForSuite();

  before(async () => {
    // A drive seen while EDIT is shown is ejected at once; on STORAGE it stays mounted.
    await pedal.page.evaluate(() => document.getElementById('nav-storage').click());
    assert.equal(await pedal.sim.control('storage'), 'ok');
    await pedal.page.waitForFunction(() => !document.getElementById('storage-band').hidden, null, {
      timeout: START_TIMEOUT_MS,
    });
    await pedal.page.evaluate(await bundleForPage('FrameBusy', BUSY_SOURCE));
  });

  // Puts a file into the local library's folder of `kind` and answers its path
  // and importability as the program lists them.
  async function libraryFile(kind, name, bytes) {
    const listed = await invokeInPage(pedal.page, 'storage_local_list', { kind });
    assert.equal(listed.ok, true, JSON.stringify(listed));
    const folder = kind === 'sample' ? 'samples' : 'tables';
    // The listing made the folder; it is the only one of its name under the data home.
    const dataHome = path.join(pedal.home, 'data');
    const made = [];
    for (const entry of await readdir(dataHome)) {
      const candidate = path.join(dataHome, entry, 'library', folder);
      if (existsSync(candidate)) made.push(candidate);
    }
    assert.equal(made.length, 1, made.join());
    await writeFile(path.join(made[0], name), bytes);
    const relisted = await invokeInPage(pedal.page, 'storage_local_list', { kind });
    const entry = relisted.value.find((e) => e.file_name === name);
    assert.ok(entry, JSON.stringify(relisted));
    assert.equal(entry.importable, true, entry.note);
    return entry.path;
  }

  async function importWav(kind, slot, file) {
    await recordProgress(pedal.page);
    const result = await invokeInPage(pedal.page, 'storage_import_wav', { kind, slot, path: file });
    assert.equal(result.ok, true, JSON.stringify(result));
    // Every event is sent before the answer; this only guards against a lost one.
    await pedal.page.waitForFunction(
      () => window.__progressSeen.some((s) => s.payload.phase === 'verify' && s.payload.done === s.payload.total),
      null,
      { timeout: START_TIMEOUT_MS },
    );
    return { seen: await stopRecording(pedal.page), message: result.value };
  }

  it('follows every write and verify step of a sample import and ends full', async () => {
    const { page } = pedal;
    // Five seconds of 24 kHz audio: the converted sample spans several 64 KiB chunks.
    const file = await libraryFile('sample', 'tone.wav', wav16Mono(24000, 120000, 220));

    await page.evaluate(() => window.FrameBusy.showBusy(window.FrameBusy.translate('busy.placing')));
    const before = await overlayState(page);
    assert.equal(before.shown, true);
    assert.equal(before.barShown, false);
    assert.equal(before.subShown, false);
    assert.equal(before.coversTabs, true);

    const { seen, message } = await importWav('sample', 3, file);
    assert.match(message, /^tone\.wav \u2014 /);

    const phases = seen.map((s) => s.payload.phase);
    const firstVerify = phases.indexOf('verify');
    assert.ok(firstVerify > 2, `only ${firstVerify} write events`);
    assert.ok(
      phases.slice(0, firstVerify).every((p) => p === 'write'),
      phases.join(),
    );
    assert.ok(
      phases.slice(firstVerify).every((p) => p === 'verify'),
      phases.join(),
    );
    const total = seen[0].payload.total;
    assert.ok(total > 3 * 65536, `only ${total} bytes`);
    for (const { payload } of seen) assert.equal(payload.total, total);
    const dones = (phase) => seen.filter((s) => s.payload.phase === phase).map((s) => s.payload.done);
    for (const phase of ['write', 'verify']) {
      const steps = dones(phase);
      assert.equal(steps[0], 0);
      assert.equal(steps.at(-1), total);
      assert.ok(
        steps.every((d, i) => i === 0 || d > steps[i - 1]),
        `${phase}: ${steps.join()}`,
      );
    }
    assert.ok(
      seen.some((s) => s.width !== '0%' && s.width !== '100%'),
      'no step between empty and full',
    );

    for (const s of seen) {
      const expected = expectedDisplay(s.payload);
      assert.deepEqual(
        { overlayHidden: s.overlayHidden, barHidden: s.barHidden, subHidden: s.subHidden, width: s.width, sub: s.sub },
        { overlayHidden: false, barHidden: false, subHidden: false, ...expected },
        JSON.stringify(s.payload),
      );
    }

    // The end state stays until the page closes the overlay: a full bar over the whole track.
    const end = await overlayState(page);
    assert.equal(end.shown, true);
    assert.equal(end.text, 'Placing into the slot\u2026 (convert \u2192 write; large samples take a few seconds)');
    assert.equal(end.barShown, true);
    assert.equal(end.width, '100%');
    assert.equal(end.sub, expectedDisplay({ phase: 'verify', done: total, total }).sub);
    await page.waitForFunction(
      () => {
        const bar = document.getElementById('busy-prog').getBoundingClientRect();
        const fill = document.getElementById('busy-prog-fill').getBoundingClientRect();
        return bar.width > 0 && Math.abs(fill.width - bar.width) < 0.5;
      },
      null,
      { timeout: START_TIMEOUT_MS },
    );
    await page.screenshot({ path: path.join(artefactDir, 'busy-progress.png') });

    // The bytes the events counted are the file now in the slot.
    const slotDir = path.join(pedal.sim.dir, 'drive', 'SAMPLE', 'SAMPLE3');
    assert.deepEqual(await readdir(slotDir), ['tone.wav']);
    assert.equal((await stat(path.join(slotDir, 'tone.wav'))).size, total);

    // A new busy text starts without the old bar; hiding keeps the text.
    await page.evaluate(() => window.FrameBusy.showBusy('next'));
    const next = await overlayState(page);
    assert.deepEqual([next.shown, next.barShown, next.subShown], [true, false, false]);
    await page.evaluate(() => window.FrameBusy.showBusy(null));
    const closed = await overlayState(page);
    assert.deepEqual([closed.shown, closed.text, closed.coversTabs], [false, 'next', false]);
  });

  it('leaves the page untouched by the events of a write without the overlay', async () => {
    const { page } = pedal;
    await page.evaluate(() => window.FrameBusy.showBusy(null));
    const file = await libraryFile('table', 'table.wav', wav16Mono(48000, 16384, 375));
    const { seen } = await importWav('table', 1, file);
    assert.deepEqual(
      seen.map((s) => [s.payload.phase, s.payload.done === s.payload.total]),
      [
        ['write', false],
        ['write', true],
        ['verify', false],
        ['verify', true],
      ],
    );
    for (const s of seen) assert.deepEqual([s.overlayHidden, s.barHidden, s.subHidden], [true, true, true]);
    const state = await overlayState(page);
    assert.deepEqual([state.shown, state.barShown, state.subShown], [false, false, false]);
    assert.equal((await stat(path.join(pedal.sim.dir, 'drive', 'TABLE', 'TABLE1', 'table.wav'))).size, 44 + 16384 * 2);
  });
});
