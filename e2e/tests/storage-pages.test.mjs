// The STORAGE and FIRMWARE pages in the real window against the simulated pedal
// in storage mode, and files dropped onto the window with real Qt drag events.
// What reached the pedal is read from the simulator's drive folder.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { mkdir, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { before, describe, it } from 'node:test';
import {
  dropFiles,
  drag,
  dropSocketEnv,
  dropTestProgramPath,
  artefactDir,
  libraryIn,
  waitFor,
  pedalProgramForSuite,
  hiddenOf,
  textOf,
} from '../support/index.mjs';

// Generous guards, never measures.
const GUARD_MS = 30_000;

function wav16Mono(rate, frames, cycleFrames) {
  const data = Buffer.alloc(frames * 2);
  for (let i = 0; i < frames; i++) {
    data.writeInt16LE(Math.round(12000 * Math.sin((2 * Math.PI * i) / cycleFrames)), i * 2);
  }
  return wavFile({ rate, channels: 1, bits: 16 }, data);
}

function wavFile({ rate, channels, bits }, data) {
  const header = Buffer.alloc(44);
  const block = (channels * bits) / 8;
  header.write('RIFF', 0, 'ascii');
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8, 'ascii');
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(channels, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * block, 28);
  header.writeUInt16LE(block, 32);
  header.writeUInt16LE(bits, 34);
  header.write('data', 36, 'ascii');
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

// A firmware update image: the magic, the firmware type nibble, then the payload.
function firmwareImage(payloadBytes) {
  const image = Buffer.alloc(8 + payloadBytes, 0x5a);
  Buffer.from([0x87, 0x77, 0xef, 0xfc, 0xf0, 0, 0, 0]).copy(image);
  return image;
}

const disabledOf = (page, id) => page.evaluate((id) => document.getElementById(id).disabled, id);

// Each row's cells, each cell's lines joined by " | ".
function rowsOf(page, id) {
  return page.evaluate(
    (id) =>
      [...document.getElementById(id).querySelectorAll('tr')].map((row) =>
        [...row.querySelectorAll('td')]
          .map((cell) => [...cell.children].map((line) => line.textContent).join(' | ') || cell.textContent)
          .join(' :: '),
      ),
    id,
  );
}

async function clickRow(page, listId, text) {
  const row = page.locator(`#${listId} tr`, { hasText: text }).first();
  await row.click();
}

async function waitForRows(page, id, check, what) {
  return waitFor(
    async () => {
      const rows = await rowsOf(page, id);
      return check(rows) ? rows : null;
    },
    GUARD_MS,
    what,
  );
}

async function wavsIn(folder) {
  if (!existsSync(folder)) return [];
  return (await readdir(folder)).filter((name) => name.toLowerCase().endsWith('.wav')).sort();
}

// The middle of an element, in the view's pixels.
async function centreOf(page, selector) {
  const box = await page.locator(selector).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

describe('the STORAGE and FIRMWARE pages on the simulated drive', () => {
  const pedal = pedalProgramForSuite({
    beforeStart: async (_sim, home) => {
      const library = libraryIn(home);
      for (const folder of ['tables', 'samples', 'firmware']) await mkdir(path.join(library, folder), { recursive: true });
      await writeFile(path.join(library, 'tables', 'sawcycle.wav'), wav16Mono(48000, 8192, 128));
      // Three bytes of a RIFF header: no WAV the pedal could read.
      await writeFile(path.join(library, 'tables', 'broken.wav'), Buffer.from('RIFF'));
      await writeFile(path.join(library, 'firmware', 'vesparo_fw.bin'), firmwareImage(3 * 65536));
      await writeFile(path.join(library, 'firmware', 'bad header.bin'), Buffer.alloc(4096, 0x11));
    },
    program: dropTestProgramPath,
    env: dropSocketEnv,
  });
  let library;
  let drive;

  before(async () => {
    library = libraryIn(pedal.home);
    drive = path.join(pedal.sim.dir, 'drive');
    // A drive that appears while STORAGE is shown stays mounted for the manager.
    await pedal.page.locator('#nav-storage').click();
    assert.equal(await pedal.sim.control('storage'), 'ok');
    await waitFor(async () => !(await hiddenOf(pedal.page, 'storage-band')), GUARD_MS, 'the storage manager');
  });

  it('lists the ten slots of each kind and the local tables', async () => {
    const { page } = pedal;
    const tables = await waitForRows(page, 'storage-slot-list-table', (r) => r.length === 10, 'the table slots');
    assert.equal(tables[0], 'TABLE1 (81) :: (empty)');
    assert.equal(tables[9], 'TABLE10 (90) :: (empty)');
    const samples = await waitForRows(page, 'storage-slot-list-sample', (r) => r.length === 10, 'the sample slots');
    assert.equal(samples[9], 'SAMPLE10 (100) :: (empty)');
    const local = await waitForRows(page, 'storage-local-list-table', (r) => r.length === 2, 'the local tables');
    assert.ok(local.includes('sawcycle.wav | 64×128'), local.join('\n'));
    assert.ok(
      local.some((r) => r.startsWith("broken.wav | can't import: ")),
      local.join('\n'),
    );
  });

  it('places a local table into TABLE3 with two presses under the overlay and its bar', async () => {
    const { page } = pedal;
    await page.evaluate(() => {
      window.__overlayAtProgress = [];
      const el = (id) => document.getElementById(id);
      return window.__VESPARO_BRIDGE__.listen('storage://progress', () => {
        window.__overlayAtProgress.push({
          shown: !el('busy-overlay').hidden,
          text: el('busy-text').textContent,
          bar: !el('busy-prog').hidden,
          sub: el('busy-sub').textContent,
        });
      });
    });
    await clickRow(page, 'storage-slot-list-table', 'TABLE3 (83)');
    await clickRow(page, 'storage-local-list-table', 'broken.wav');
    assert.equal(await disabledOf(page, 'storage-to-slot-table'), true);
    await clickRow(page, 'storage-local-list-table', 'sawcycle.wav');
    assert.equal(await textOf(page, 'storage-note-table'), 'Place “sawcycle.wav” into TABLE3');

    await page.locator('#storage-to-slot-table').click();
    assert.equal(await textOf(page, 'storage-note-table'), 'Press again to replace TABLE3');
    assert.deepEqual(await wavsIn(path.join(drive, 'TABLE', 'TABLE3')), []);
    await page.locator('#storage-to-slot-table').click();

    await waitForRows(page, 'storage-slot-list-table', (r) => r[2]?.startsWith('TABLE3 (83) :: sawcycle.wav'), 'TABLE3 filled');
    await waitFor(() => hiddenOf(page, 'busy-overlay'), GUARD_MS, 'the overlay to close');
    assert.deepEqual(await wavsIn(path.join(drive, 'TABLE', 'TABLE3')), ['sawcycle.wav']);
    const seen = await page.evaluate(() => window.__overlayAtProgress);
    assert.ok(seen.length >= 2, JSON.stringify(seen));
    for (const s of seen) {
      assert.equal(s.shown, true);
      assert.equal(s.bar, true);
      assert.match(s.text, /^Placing into the slot…/);
    }
    assert.match(seen.at(-1).sub, /^verifying 100% /);
    assert.match(await textOf(page, 'event-log'), /STORAGE Library → TABLE3: sawcycle\.wav — /);
    await page.locator('#storage-slot-list-table tr', { hasText: 'TABLE3' }).click();
    await page.screenshot({ path: path.join(artefactDir, 'storage-page.png') });
  });

  it('a file that turned bad after listing fails, reads the slots again and says so', async () => {
    const { page } = pedal;
    await clickRow(page, 'storage-slot-list-table', 'TABLE3 (83)');
    await clickRow(page, 'storage-local-list-table', 'sawcycle.wav');
    const original = await readFile(path.join(library, 'tables', 'sawcycle.wav'));
    await writeFile(path.join(library, 'tables', 'sawcycle.wav'), Buffer.from('not a wav at all'));
    try {
      await page.locator('#storage-to-slot-table').click();
      await page.locator('#storage-to-slot-table').click();
      await waitFor(
        async () => (await textOf(page, 'storage-status-table')).startsWith('storage import failed: '),
        GUARD_MS,
        'the failure in the status line',
      );
      assert.equal(await hiddenOf(page, 'busy-overlay'), true);
      const rows = await rowsOf(page, 'storage-slot-list-table');
      assert.ok(rows[2].startsWith('TABLE3 (83) :: sawcycle.wav'), rows[2]);
      assert.deepEqual(await wavsIn(path.join(drive, 'TABLE', 'TABLE3')), ['sawcycle.wav']);
    } finally {
      await writeFile(path.join(library, 'tables', 'sawcycle.wav'), original);
    }
  });

  it('a slot file the pedal cannot play shows why, and a second file is warned about', async () => {
    const { page } = pedal;
    const refused = path.join(drive, 'SAMPLE', 'SAMPLE5');
    const doubled = path.join(drive, 'SAMPLE', 'SAMPLE6');
    await mkdir(refused, { recursive: true });
    await mkdir(doubled, { recursive: true });
    await writeFile(
      path.join(refused, 'stereo <b>24.wav'),
      wavFile({ rate: 96000, channels: 2, bits: 24 }, Buffer.alloc(96000 * 6)),
    );
    await writeFile(path.join(doubled, 'one.wav'), wav16Mono(24000, 2400, 100));
    await writeFile(path.join(doubled, 'two.wav'), wav16Mono(24000, 2400, 100));
    await page.locator('#storage-slots-refresh-sample').click();
    const rows = await waitForRows(page, 'storage-slot-list-sample', (r) => r[5]?.includes('extra files'), 'SAMPLE6');
    assert.match(rows[4], /^SAMPLE5 \(95\) :: stereo <b>24\.wav \| rejected: /);
    assert.match(rows[5], /^SAMPLE6 \(96\) :: .* \| extra files: .*\.wav — the pedal may read the wrong one$/);
    const marks = await page.evaluate(() => ({
      bold: document.querySelectorAll('#storage-slot-list-sample b').length,
      bad: document.querySelectorAll('#storage-slot-list-sample .wav-bad').length,
    }));
    assert.deepEqual(marks, { bold: 0, bad: 1 });
  });

  it('exports TABLE3 back into the library and deletes it with two presses', async () => {
    const { page } = pedal;
    await clickRow(page, 'storage-slot-list-table', 'TABLE3 (83)');
    await page.locator('#storage-to-lib-table').click();
    await waitFor(async () => (await wavsIn(path.join(library, 'tables'))).length === 3, GUARD_MS, 'the exported file');
    const exported = (await wavsIn(path.join(library, 'tables'))).filter((n) => !['broken.wav', 'sawcycle.wav'].includes(n));
    assert.equal(exported.length, 1);
    assert.deepEqual(
      await readFile(path.join(library, 'tables', exported[0])),
      await readFile(path.join(drive, 'TABLE', 'TABLE3', 'sawcycle.wav')),
    );
    await waitForRows(page, 'storage-local-list-table', (r) => r.length === 3, 'the local list with the export');

    await clickRow(page, 'storage-slot-list-table', 'TABLE3 (83)');
    await page.locator('#storage-del-table').click();
    assert.equal(await textOf(page, 'storage-note-table'), 'Press again to delete TABLE3');
    assert.deepEqual(await wavsIn(path.join(drive, 'TABLE', 'TABLE3')), ['sawcycle.wav']);
    await page.locator('#storage-del-table').click();
    await waitForRows(page, 'storage-slot-list-table', (r) => r[2] === 'TABLE3 (83) :: (empty)', 'TABLE3 emptied');
    assert.deepEqual(await wavsIn(path.join(drive, 'TABLE', 'TABLE3')), []);
    assert.match(await textOf(page, 'event-log'), /STORAGE DELETE TABLE3: sawcycle\.wav/);
  });

  it('drops a preset, a table on its pane, a markup name, a folder and an unsupported file', async () => {
    const { page, home } = pedal;
    const desk = path.join(home, 'desk');
    await mkdir(path.join(desk, 'Samples'), { recursive: true });
    await mkdir(path.join(desk, 'loops.wav'), { recursive: true });
    await writeFile(path.join(desk, 'Lead.vps'), Buffer.alloc(256, 1));
    await writeFile(path.join(desk, '<img src=x onerror=alert(1)>.vps'), Buffer.alloc(100, 1));
    await writeFile(path.join(desk, 'pad.WAV'), wav16Mono(48000, 8192, 64));
    await writeFile(path.join(desk, 'readme.txt'), 'hello');
    await writeFile(path.join(desk, '._pad.WAV'), 'resource fork');
    const paths = [
      'Lead.vps',
      '<img src=x onerror=alert(1)>.vps',
      'pad.WAV',
      'readme.txt',
      'Samples',
      'loops.wav',
      '._pad.WAV',
    ].map((n) => path.join(desk, n));

    const pane = await centreOf(page, '#storage-local-pane-table');
    await drag(home, 'enter', { paths, ...pane });
    await drag(home, 'move', { paths, ...pane });
    await waitFor(
      () => page.evaluate(() => document.getElementById('storage-local-pane-table').classList.contains('drop-target')),
      GUARD_MS,
      'the pane marked',
    );
    assert.equal(await hiddenOf(page, 'drop-overlay'), false);
    await page.screenshot({ path: path.join(artefactDir, 'storage-drop-overlay.png') });
    await drag(home, 'drop', { paths, ...pane });

    await waitFor(async () => !(await hiddenOf(page, 'drop-toast')), GUARD_MS, 'the toast');
    assert.equal(await hiddenOf(page, 'drop-overlay'), true);
    assert.equal(await hiddenOf(page, 'drop-kind-modal'), true);
    const lines = await page.evaluate(() =>
      [...document.querySelectorAll('#drop-toast div')].map((d) => [d.textContent, d.classList.contains('bad')]),
    );
    assert.deepEqual(lines.slice(0, 2), [
      ['readme.txt — unsupported file type', true],
      ['Samples — unsupported file type', true],
    ]);
    assert.deepEqual(lines[2], ['Lead.vps → library/', false]);
    assert.match(lines[3][0], /^<img src=x onerror=alert\(1\)>\.vps — not a preset/);
    assert.equal(lines[3][1], true);
    assert.match(lines[4][0], /^pad\.wav → library\/tables\//i);
    assert.match(lines[5][0], /^loops\.wav — folders can't be imported/);
    assert.equal(lines.length, 6);
    assert.equal(await page.evaluate(() => document.querySelectorAll('#drop-toast img').length), 0);
    await page.screenshot({ path: path.join(artefactDir, 'storage-drop-toast.png') });

    assert.ok(existsSync(path.join(library, 'Lead.vps')));
    assert.ok(existsSync(path.join(library, 'tables', 'pad.WAV')) || existsSync(path.join(library, 'tables', 'pad.wav')));
    await waitForRows(page, 'storage-local-list-table', (r) => r.some((row) => row.startsWith('pad.')), 'pad in the tables list');
    assert.match(await textOf(page, 'event-log'), /DROP OK: Lead\.vps → library\//);

    // The dropped table goes on into a slot of the pedal.
    await clickRow(page, 'storage-slot-list-table', 'TABLE5 (85)');
    await clickRow(page, 'storage-local-list-table', 'pad.');
    await page.locator('#storage-to-slot-table').click();
    await page.locator('#storage-to-slot-table').click();
    await waitFor(async () => (await wavsIn(path.join(drive, 'TABLE', 'TABLE5'))).length === 1, GUARD_MS, 'TABLE5 filled');
    assert.deepEqual(await wavsIn(path.join(drive, 'TABLE', 'TABLE5')), ['pad.wav']);
  });

  it('asks for the kind of WAV files dropped beside the panes, ignoring a drop meanwhile', async () => {
    const { page, home } = pedal;
    const desk = path.join(home, 'desk');
    await writeFile(path.join(desk, 'hit.wav'), wav16Mono(24000, 4800, 50));
    await writeFile(path.join(desk, 'Other.vps'), Buffer.alloc(256, 2));
    const head = await centreOf(page, '#storage-band > .band-head');
    await dropFiles(home, [path.join(desk, 'hit.wav')], head);
    await waitFor(async () => !(await hiddenOf(page, 'drop-kind-modal')), GUARD_MS, 'the kind dialog');
    assert.equal(await textOf(page, 'drop-kind-msg'), 'Import 1 WAV file(s) as…');

    // The first drop still waits for its answer: a second one is ignored.
    await dropFiles(home, [path.join(desk, 'Other.vps')], head);
    await page.locator('#drop-kind-sample').click();
    await waitFor(async () => (await wavsIn(path.join(library, 'samples'))).includes('hit.wav'), GUARD_MS, 'hit.wav');
    assert.equal(existsSync(path.join(library, 'Other.vps')), false);
  });

  it('a drop while the busy overlay is up only says busy', async () => {
    const { page, home } = pedal;
    const desk = path.join(home, 'desk');
    await page.evaluate(() => {
      document.getElementById('busy-overlay').hidden = false;
    });
    try {
      await dropFiles(home, [path.join(desk, 'Other.vps')], { x: 400, y: 300 });
      await waitFor(
        async () => (await textOf(page, 'drop-toast')) === 'busy — drop ignored; try again after the current operation',
        GUARD_MS,
        'the busy toast',
      );
      assert.equal(existsSync(path.join(library, 'Other.vps')), false);
    } finally {
      await page.evaluate(() => {
        document.getElementById('busy-overlay').hidden = true;
      });
    }
  });

  it('a pane says it lists (with the files checked) or copies, and "empty" only after an empty answer', async () => {
    const { page, home } = pedal;
    const EMPTY = '(empty — put .wav files here with Open folder, then Refresh)';
    const LISTING = /^listing the folder…( (\d+) of (\d+) files checked)?$/;
    const COPYING = 'copying 1 dropped file(s) into this folder…';
    // Every state of both local panes as the page drew it: its rows' texts, and whether
    // a working line had a box to be seen in.
    await page.evaluate(() => {
      window.__paneStates = { table: [], sample: [] };
      for (const kind of ['table', 'sample']) {
        const list = document.getElementById(`storage-local-list-${kind}`);
        new MutationObserver(() => {
          const work = list.querySelector('tr.pane-work');
          const box = work?.getBoundingClientRect();
          window.__paneStates[kind].push({
            rows: [...list.querySelectorAll('tr')].map((row) => row.textContent),
            workSeen: work ? box.width > 0 && box.height > 0 : null,
          });
        }).observe(list, { childList: true, subtree: true });
      }
    });
    const statesOf = (kind) => page.evaluate((kind) => window.__paneStates[kind], kind);

    // Long tables converted by the Pitch method: the pane counts them as they are checked.
    const tables = path.join(library, 'tables');
    const drones = Array.from({ length: 16 }, (_, n) => `drone ${String(n).padStart(2, '0')}.wav`);
    const drone = wav16Mono(96000, 2_000_000, 96000 / 220);
    for (const name of drones) await writeFile(path.join(tables, name), drone);
    const select = page.locator('#storage-method-table');
    try {
      await select.selectOption('pitch');
      const working = await waitFor(
        async () => {
          const rows = await rowsOf(page, 'storage-local-list-table');
          if (rows.length === 1 && LISTING.test(rows[0])) return 'working';
          return rows.some((r) => r.startsWith('drone 00.wav')) ? 'done' : null;
        },
        GUARD_MS,
        'the tables listed with the Pitch method',
      );
      if (working === 'working') await page.screenshot({ path: path.join(artefactDir, 'storage-listing.png') });
      const listed = await waitForRows(
        page,
        'storage-local-list-table',
        (r) => r.some((row) => row.startsWith('drone 00.wav')),
        'the drones',
      );
      assert.ok(
        listed.filter((r) => r.startsWith('drone ')).every((r) => / \| A3 · 64 cycles$/.test(r)),
        listed.join('\n'),
      );
      const states = (await statesOf('table')).filter((s) => !s.rows.some((r) => r.startsWith('drone ')));
      assert.ok(states.length > 0, 'a working state');
      for (const state of states) {
        assert.equal(state.rows.length, 1, JSON.stringify(state));
        assert.match(state.rows[0], LISTING);
        assert.equal(state.workSeen, true, JSON.stringify(state));
      }
      // Files checked, counted up as they are, of every file the folder holds.
      const counts = states.map((s) => LISTING.exec(s.rows[0])).filter((m) => m[1]);
      assert.ok(
        counts.some((m) => Number(m[2]) > 0),
        JSON.stringify(states),
      );
      for (const [i, count] of counts.entries()) {
        assert.equal(Number(count[3]), listed.length, count[0]);
        if (i > 0) assert.ok(Number(count[2]) >= Number(counts[i - 1][2]), JSON.stringify(states));
      }
    } finally {
      for (const name of drones) await rm(path.join(tables, name), { force: true });
      await select.selectOption('auto');
    }

    // A big file dropped on an empty samples folder: the pane says it copies, not "empty".
    const samples = path.join(library, 'samples');
    await mkdir(path.join(home, 'desk'), { recursive: true });
    for (const name of await readdir(samples)) await rm(path.join(samples, name), { force: true });
    await page.locator('#storage-local-refresh-sample').click();
    await waitForRows(page, 'storage-local-list-sample', (r) => r.length === 1 && r[0] === EMPTY, 'the empty samples');
    const big = path.join(home, 'desk', 'big take.wav');
    await writeFile(big, wavFile({ rate: 48000, channels: 1, bits: 16 }, Buffer.alloc(256 << 20)));
    await page.evaluate(() => {
      window.__paneStates.sample = [];
    });
    const pane = page.locator('#storage-local-pane-sample');
    await pane.scrollIntoViewIfNeeded();
    await dropFiles(home, [big], await centreOf(page, '#storage-local-pane-sample'));
    const copyLanded = (r) => r.some((row) => row.startsWith('big take.wav'));
    const seenCopying = await waitFor(
      async () => {
        const rows = await rowsOf(page, 'storage-local-list-sample');
        return rows[0] === COPYING ? 'copying' : copyLanded(rows) ? 'done' : null;
      },
      GUARD_MS,
      'the copy',
    );
    if (seenCopying === 'copying') await page.screenshot({ path: path.join(artefactDir, 'storage-copying.png') });
    await waitForRows(page, 'storage-local-list-sample', copyLanded, 'the copy listed');
    const states = await statesOf('sample');
    const copying = states.findIndex((s) => s.rows[0] === COPYING);
    assert.ok(copying >= 0, JSON.stringify(states));
    assert.equal(states[copying].workSeen, true);
    const landed = states.findIndex((s) => s.rows.some((r) => r.startsWith('big take.wav')));
    for (const state of states.slice(copying, landed)) {
      assert.ok(!state.rows.includes(EMPTY), JSON.stringify(states));
      assert.ok(state.rows[0] === COPYING || LISTING.test(state.rows[0]), JSON.stringify(states));
    }
    await rm(path.join(samples, 'big take.wav'), { force: true });
    await rm(big, { force: true });
  });

  it('FIRMWARE: installs an image with two presses, shows the guide, clears it', async () => {
    const { page } = pedal;
    await page.locator('#nav-firmware').click();
    await page.locator('#fw-local-refresh').click();
    const local = await waitForRows(page, 'fw-local-list', (r) => r.length === 2, 'the local images');
    assert.ok(
      local.some((r) => r.startsWith('bad header.bin | invalid: bad magic')),
      local.join('\n'),
    );
    assert.ok(local.includes('vesparo_fw.bin | 192 KB — firmware update image (192 KB)'), local.join('\n'));
    assert.deepEqual(await rowsOf(page, 'fw-device-list'), ['(empty — no update is scheduled)']);
    assert.match(await textOf(page, 'fw-current'), /^pedal firmware: \d+\.\d+\.\d+ \(from last connect\)$/);

    await clickRow(page, 'fw-local-list', 'bad header.bin');
    assert.equal(await disabledOf(page, 'fw-install'), true);
    await clickRow(page, 'fw-local-list', 'vesparo_fw.bin');
    await page.locator('#fw-install').click();
    assert.equal(await textOf(page, 'fw-note'), 'Press again to schedule the update');
    assert.equal(existsSync(path.join(drive, 'Firmware', 'vesparo_fw.bin')), false);
    await page.locator('#fw-install').click();
    await waitFor(async () => !(await hiddenOf(page, 'fw-guide')), GUARD_MS, 'the guide');
    await waitFor(() => hiddenOf(page, 'busy-overlay'), GUARD_MS, 'the overlay to close');
    assert.match(await textOf(page, 'fw-guide-text'), /^Ready\. Press Eject/);
    assert.deepEqual(
      await readFile(path.join(drive, 'Firmware', 'vesparo_fw.bin')),
      await readFile(path.join(library, 'firmware', 'vesparo_fw.bin')),
    );
    await waitForRows(page, 'fw-device-list', (r) => r[0]?.startsWith('vesparo_fw.bin | 192 KB'), 'the image on the drive');
    await page.screenshot({ path: path.join(artefactDir, 'firmware-page.png') });

    await page.locator('#fw-clear').click();
    assert.equal(await textOf(page, 'fw-note'), 'Press again to delete all');
    await page.locator('#fw-clear').click();
    await waitForRows(page, 'fw-device-list', (r) => r[0] === '(empty — no update is scheduled)', 'the drive emptied');
    assert.equal(await hiddenOf(page, 'fw-guide'), true);
    assert.deepEqual(
      (await readdir(path.join(drive, 'Firmware'))).filter((n) => n.endsWith('.bin')),
      [],
    );
    assert.match(await textOf(page, 'event-log'), /FIRMWARE Clear: vesparo_fw\.bin/);
  });

  it('FIRMWARE: ejects the drive for the update and waits', async () => {
    const { page, sim } = pedal;
    await clickRow(page, 'fw-local-list', 'vesparo_fw.bin');
    await page.locator('#fw-install').click();
    await page.locator('#fw-install').click();
    await waitFor(async () => !(await hiddenOf(page, 'fw-guide')), GUARD_MS, 'the guide');
    await waitFor(() => hiddenOf(page, 'busy-overlay'), GUARD_MS, 'the overlay to close');
    await page.locator('#fw-eject').click();
    await waitFor(async () => !(await hiddenOf(page, 'fw-await-note')), GUARD_MS, 'the waiting note');
    assert.equal(await sim.control('mode'), 'ok hid');
    assert.equal(await hiddenOf(page, 'fw-band'), true);
    assert.equal(await hiddenOf(page, 'fw-idle'), false);
    assert.equal(await page.evaluate(() => localStorage.getItem('ui.view')), 'firmware');
    assert.ok(existsSync(path.join(drive, 'Firmware', 'vesparo_fw.bin')));
    await page.screenshot({ path: path.join(artefactDir, 'firmware-ejected.png') });
  });
});
