// The LIBRARY page in the real window against the simulated pedal: the slot
// names, the library folder, loads into the edit buffer, backups and restores.
// What the pedal holds is read from the simulator's control socket; what the
// library holds is read from the folder on disk.
import assert from 'node:assert/strict';
import { mkdir, readdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { before, describe, it } from 'node:test';
import {
  artefactDir,
  invokeInPage,
  libraryIn,
  waitFor,
  pedalProgramForSuite,
  pageBuffer,
  textOf,
  waitForText,
  pedalImage,
} from '../support/index.mjs';

// Generous guards, never measures.
const GUARD_MS = 60_000;
const DAMAGED = '20200101_000000';

function nameOf(image) {
  let end = 40;
  while (end > 0 && (image[180 + end - 1] === 0 || image[180 + end - 1] === 32)) end--;
  return image
    .slice(180, 180 + end)
    .map((b) => (b >= 32 && b <= 126 ? String.fromCharCode(b) : '·'))
    .join('');
}

function named(image, name) {
  const copy = image.slice();
  for (let i = 0; i < 40; i++) copy[180 + i] = i < name.length ? name.charCodeAt(i) & 127 : 0;
  return copy;
}

async function pedalSlots(sim) {
  const slots = [];
  for (let n = 0; n < 128; n++) slots.push(await pedalImage(sim, `slot ${n}`));
  return slots;
}

describe('the LIBRARY page', () => {
  const pedal = pedalProgramForSuite({
    beforeStart: async (_sim, home) => {
      const libraryDir = libraryIn(home);
      // A damaged backup, listed at start-up: a row for slot 200, a row whose
      // file is missing, and one good row whose file the last test writes.
      const damaged = path.join(libraryDir, 'backups', DAMAGED);
      await mkdir(damaged, { recursive: true });
      const rows = [
        { slot: 200, name: 'HIGH', color: 0, file: 'slot200_HIGH.vps' },
        { slot: 5, name: 'GONE', color: 0, file: 'slot005_GONE.vps' },
        { slot: 3, name: 'GOOD', color: 0, file: 'slot003_GOOD.vps' },
      ];
      await writeFile(path.join(damaged, 'manifest.json'), JSON.stringify({ created_ms: 0, device: null, slots: rows }, null, 2));
      await writeFile(path.join(damaged, 'slot200_HIGH.vps'), Buffer.alloc(256, 1));
    },
    ready: 'sound read',
  });
  let libraryDir;

  before(async () => {
    libraryDir = libraryIn(pedal.home);
    // Empty slots hold no image to compare: give each a sound of its own.
    const sample = await pedalImage(pedal.sim, 'edit-buffer');
    for (let n = 0; n < 128; n++) {
      if ((await pedal.sim.control(`slot ${n}`)) !== 'ok empty') continue;
      const answer = await invokeInPage(pedal.page, 'preset_write', { slot: n, vps: named(sample, `FILL ${n}`) });
      assert.ok(answer.ok, JSON.stringify(answer));
    }
    await pedal.page.click('#nav-library');
  });

  it('lists the pedal’s 128 slot names', async () => {
    const { page, sim } = pedal;
    await waitForText(page, 'slots-status', /^128 slots$/);
    await page.click('#slots-refresh');
    await waitForText(page, 'slots-status', /^128 slots$/);
    const shown = await page.evaluate(() =>
      Array.from(document.querySelectorAll('#slot-list tr')).map((tr) => [tr.cells[0].textContent, tr.cells[2].textContent]),
    );
    const expected = (await pedalSlots(sim)).map((image, n) => [String(n).padStart(3, '0'), nameOf(image) || '(unnamed)']);
    assert.deepEqual(shown, expected);
    await page.screenshot({ path: path.join(artefactDir, 'library-slots.png') });
  });

  it('saves the current sound into the library folder and loads it back into the edit buffer', async () => {
    const { page, sim } = pedal;
    const current = await pedalImage(sim, 'edit-buffer');
    await page.click('#lib-save');
    let files = [];
    await waitFor(
      async () => (files = (await readdir(libraryDir)).filter((f) => f.endsWith('.vps'))).length === 1,
      GUARD_MS,
      'a file in the library folder',
    );
    assert.deepEqual([...(await readFile(path.join(libraryDir, files[0])))], current);
    // The file is on disk a moment before the save's answer reaches the page.
    const loadedFile = () => page.evaluate(() => window.__VESPARO_EDITOR__.editState.loadedLibraryFile);
    await waitFor(async () => (await loadedFile()) !== null, GUARD_MS, 'the save’s answer in the page');
    assert.equal(await loadedFile(), files[0]);

    // The pedal's sound moves away from the file, then the file is loaded back.
    assert.equal(await sim.control(`knob 21 ${(current[21] + 5) % 128}`), 'ok');
    await waitFor(async () => (await pageBuffer(page))[21] !== current[21], GUARD_MS, 'the knob in the page');
    await page.evaluate(() => document.getElementById('lib-list').querySelector('tr').click());
    await page.click('#lib-load');
    await waitFor(
      async () => (await pedalImage(sim, 'edit-buffer')).every((b, i) => b === current[i]),
      GUARD_MS,
      'the file in the pedal’s edit buffer',
    );
    await waitFor(
      async () =>
        page.evaluate(() => {
          const s = window.__VESPARO_EDITOR__.editState;
          return s.loadedLibraryFile !== null && s.baselineImage.every((b, i) => b === s.editBuffer[i]);
        }),
      GUARD_MS,
      'the loaded file marked clean',
    );
  });

  let backupDir;
  let backedUp;

  it('backs up all 128 slots into a stamped folder with a manifest', async () => {
    const { page, sim } = pedal;
    await page.click('#backup-all');
    await waitForText(page, 'backup-status', /^OK → \d{8}_\d{6}$/);
    const stamp = (await textOf(page, 'backup-status')).slice('OK → '.length);
    backupDir = path.join(libraryDir, 'backups', stamp);
    const names = (await readdir(backupDir)).sort();
    assert.equal(names.filter((n) => n.endsWith('.vps')).length, 128);
    assert.ok(names.includes('manifest.json'));
    const manifest = JSON.parse(await readFile(path.join(backupDir, 'manifest.json'), 'utf8'));
    assert.deepEqual(Object.keys(manifest), ['created_ms', 'device', 'slots']);
    assert.equal(manifest.device.protocol_version !== undefined, true);
    backedUp = await pedalSlots(sim);
    for (const row of manifest.slots) {
      assert.deepEqual([...(await readFile(path.join(backupDir, row.file)))], backedUp[row.slot], `slot ${row.slot}`);
    }
    assert.match(await sim.control('streams'), /^ok viz on \d+ telemetry on \d+$/);
    await waitFor(async () => (await textOf(page, 'backup-list')).includes(stamp), GUARD_MS, 'the backup listed');
  });

  it('restores all 128 slots over slots changed on the pedal', async () => {
    const { page, sim } = pedal;
    for (const n of [0, 64, 127]) {
      const answer = await invokeInPage(page, 'preset_write', { slot: n, vps: named(backedUp[n], 'CHANGED') });
      assert.ok(answer.ok, JSON.stringify(answer));
    }
    assert.equal(nameOf(await pedalImage(sim, 'slot 64')), 'CHANGED');
    await page.evaluate(() => document.querySelector('#backup-list .lib-load').click());
    await waitForText(page, 'restore-status', /^Pick a slot to restore/);
    await page.click('#restore-all');
    assert.equal(await textOf(page, 'restore-all'), 'Press again to overwrite ALL 128 slots');
    await page.click('#restore-all');
    await waitForText(page, 'restore-status', /^Done: 128 restored$/);
    assert.deepEqual(await pedalSlots(sim), backedUp);
    await page.screenshot({ path: path.join(artefactDir, 'library-restored.png') });
    await page.click('#restore-cancel');
  });

  it('shows a preset named with markup as text', async () => {
    const { page } = pedal;
    const answer = await invokeInPage(page, 'preset_write', { slot: 9, vps: named(backedUp[9], '<b>BOLD</b><img src=x>') });
    assert.ok(answer.ok, JSON.stringify(answer));
    await page.click('#slots-refresh');
    await waitForText(page, 'slots-status', /^128 slots$/);
    const row = await page.evaluate(() => {
      const tr = document.querySelector('#slot-list tr[data-slot="9"]');
      return { name: tr.cells[2].textContent, elements: tr.querySelectorAll('b, img').length };
    });
    assert.deepEqual(row, { name: '<b>BOLD</b><img src=x>', elements: 0 });
    await page.screenshot({ path: path.join(artefactDir, 'library-markup-name.png') });
  });

  it('shows a preset name with a direction override, a bell and an escape as visible signs', async () => {
    const { page } = pedal;
    const vps = backedUp[9].slice();
    const name = [...Buffer.from('EVIL\u202eSAB\u0007\u001b[2J', 'utf8')];
    for (let i = 0; i < 40; i++) vps[180 + i] = name[i] ?? 0;
    const answer = await invokeInPage(page, 'preset_write', { slot: 9, vps });
    assert.ok(answer.ok, JSON.stringify(answer));
    await page.click('#slots-refresh');
    await waitForText(page, 'slots-status', /^128 slots$/);
    const shown = await page.evaluate(() => document.querySelector('#slot-list tr[data-slot="9"]').cells[2].textContent);
    assert.equal(shown, 'EVIL\ufffdSAB\u2407\u241b[2J');
    await page.screenshot({ path: path.join(artefactDir, 'library-override-name.png') });
  });

  it('restores only the sound rows of a damaged backup and counts the rest as failed', async () => {
    const { page, sim } = pedal;
    const before = await pedalSlots(sim);
    const good = named(before[3], 'GOOD');
    await writeFile(path.join(libraryDir, 'backups', DAMAGED, 'slot003_GOOD.vps'), Buffer.from(good));
    await page.evaluate((dir) => {
      const row = [...document.querySelectorAll('#backup-list tr')].find((tr) => tr.cells[0].textContent === dir);
      row.querySelector('.lib-load').click();
    }, DAMAGED);
    await waitForText(page, 'restore-status', /^Pick a slot to restore/);
    const listed = await page.evaluate(() => [...document.querySelectorAll('#restore-list tr')].map((tr) => tr.textContent));
    assert.deepEqual(listed, ['005GONE (file missing)', '003GOOD']);
    await page.click('#restore-all');
    await page.click('#restore-all');
    await waitForText(page, 'restore-status', /^Done: 1 restored, 2 failed$/);
    const after = await pedalSlots(sim);
    assert.deepEqual(after[3], good);
    assert.deepEqual(
      after.filter((_, n) => n !== 3),
      before.filter((_, n) => n !== 3),
    );
    await page.click('#restore-cancel');
  });
});
