// Roads into the pedal's sound from the LIBRARY page, in the real window
// against the simulated pedal: a library load whose read-back fails, a rename
// of the library file the editor holds, and a restore into the slot being
// edited. What the pedal holds is read from the simulator; what the library
// holds, from the folder on disk.
import assert from 'node:assert/strict';
import { mkdir, readdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { before, describe, it } from 'node:test';
import {
  libraryIn,
  waitFor,
  pedalProgramForSuite,
  pageBuffer,
  textOf,
  waitForText,
  pedalImage,
  pedalRequests,
  saveAsIntoSlot,
  waitPageInStep,
  wheelKnob,
} from '../support/index.mjs';

// Generous guards, never measures.
const GUARD_MS = 30_000;
const FREQ = 17;
const BACKUP = '20240101_000000';

function named(image, name) {
  const copy = image.slice();
  for (let i = 0; i < 40; i++) copy[180 + i] = i < name.length ? name.charCodeAt(i) : 0;
  return copy;
}

const nameBytes = (image) => image.slice(180, 220);

const editorState = (page) =>
  page.evaluate(() => {
    const s = window.__VESPARO_EDITOR__.editState;
    return { buffer: s.editBuffer?.slice(), base: s.baselineImage?.slice(), file: s.loadedLibraryFile, slot: s.editingSlot };
  });

async function selectLibraryFile(page, name) {
  await page.click('#nav-library');
  await waitFor(
    () =>
      page.evaluate((name) => [...document.querySelectorAll('#lib-list tr')].some((tr) => tr.textContent.includes(name)), name),
    GUARD_MS,
    `${name} listed`,
  );
  await page.evaluate(
    (name) => [...document.querySelectorAll('#lib-list tr')].find((tr) => tr.textContent.includes(name)).click(),
    name,
  );
}

async function turnKnob(page, id, notches) {
  await page.click('#nav-edit');
  await wheelKnob(page, id, notches);
}

/** The header's Overwrite, answered yes. */
async function overwrite(page) {
  await page.waitForFunction(() => !document.getElementById('hdr-save').disabled, null, { timeout: GUARD_MS });
  await page.click('#hdr-save');
  await page.locator('#confirm-ok').click();
}

async function saveAsInto(page, slot) {
  await page.click('#nav-edit');
  await saveAsIntoSlot(page, slot, GUARD_MS);
}

describe('sounds that reach the pedal from the library page', () => {
  const files = {};
  const pedal = pedalProgramForSuite({
    ready: 'editor online',
    beforeStart: async (sim, home) => {
      const libraryDir = libraryIn(home);
      await mkdir(path.join(libraryDir, 'backups', BACKUP), { recursive: true });
      files.load = named(await pedalImage(sim, 'slot 3'), 'LOADME');
      files.rename = named(await pedalImage(sim, 'slot 4'), 'RENAMEME');
      files.backup = named(await pedalImage(sim, 'slot 20'), 'BACKED');
      await writeFile(path.join(libraryDir, 'LOADME.vps'), Buffer.from(files.load));
      await writeFile(path.join(libraryDir, 'RENAMEME.vps'), Buffer.from(files.rename));
      const rows = [{ slot: 12, name: 'BACKED', color: 0, file: 'slot012_BACKED.vps' }];
      await writeFile(
        path.join(libraryDir, 'backups', BACKUP, 'manifest.json'),
        JSON.stringify({ created_ms: 0, device: null, slots: rows }),
      );
      await writeFile(path.join(libraryDir, 'backups', BACKUP, 'slot012_BACKED.vps'), Buffer.from(files.backup));
    },
  });
  let libraryDir;
  before(() => {
    libraryDir = libraryIn(pedal.home);
  });

  it('a load whose read-back fails shows the file’s sound, and Save As stores it', async () => {
    const { page, sim } = pedal;
    const previous = await pedalImage(sim, 'edit-buffer');
    assert.notDeepEqual(previous, files.load);
    await selectLibraryFile(page, 'LOADME');
    assert.equal(await sim.control('silent EDIT_BUFFER_READ'), 'ok');
    await page.click('#lib-load');
    await waitFor(async () => (await editorState(page)).file !== null, GUARD_MS, 'the load');
    const held = await pedalImage(sim, 'edit-buffer');
    assert.deepEqual(held, files.load);
    await waitFor(
      () => page.evaluate(() => window.__VESPARO_EDITOR__.editState.lastReadError !== null),
      GUARD_MS,
      'the read-back to fail',
    );
    // The page shows the file's sound, clean, never the previous one.
    const shown = await editorState(page);
    assert.deepEqual(shown.buffer, held);
    assert.deepEqual(shown.base, held);
    assert.equal(shown.file, 'LOADME.vps');
    assert.equal(await page.locator('#hdr-save').isDisabled(), true, 'nothing to overwrite: the file’s sound is clean');

    const writes = await pedalRequests(sim, 'PRESET_WRITE');
    await saveAsInto(page, 40);
    await waitFor(async () => (await pedalRequests(sim, 'PRESET_WRITE')) === writes + 1, GUARD_MS, 'the save');
    assert.deepEqual(await pedalImage(sim, 'slot 40'), files.load);

    // Once the pedal answers again, a preset change on it reads as usual.
    assert.equal(await sim.control('clear'), 'ok');
    assert.equal(await sim.control('select 9'), 'ok');
    await waitPageInStep(page, sim, GUARD_MS);
    assert.deepEqual(await pageBuffer(page), await pedalImage(sim, 'slot 9'));
  });

  it('a rename of the file the editor holds keeps the new name through the next Overwrite of the file', async () => {
    const { page, sim } = pedal;
    await selectLibraryFile(page, 'RENAMEME');
    await page.click('#lib-load');
    await waitFor(async () => (await editorState(page)).file === 'RENAMEME.vps', GUARD_MS, 'the load');
    await waitPageInStep(page, sim, GUARD_MS);
    await page.fill('#lib-rename-input', 'NEWNAME');
    await page.click('#lib-rename');
    await waitFor(async () => (await editorState(page)).file === 'NEWNAME.vps', GUARD_MS, 'the rename');
    assert.equal(await page.locator('#hdr-save').isDisabled(), true, 'a rename alone leaves the sound clean');

    await turnKnob(page, FREQ, 4);
    await overwrite(page);
    const onDisk = path.join(libraryDir, 'NEWNAME.vps');
    const turned = (await pedalImage(sim, 'edit-buffer'))[FREQ];
    assert.notEqual(turned, files.rename[FREQ]);
    await waitFor(async () => (await readFile(onDisk))[FREQ] === turned, GUARD_MS, 'the file overwritten');
    assert.deepEqual(nameBytes([...(await readFile(onDisk))]), nameBytes(named(files.rename, 'NEWNAME')));
    assert.equal((await readdir(libraryDir)).includes('RENAMEME.vps'), false);
  });

  it('a restore into the slot being edited becomes the editor’s clean base', async () => {
    const { page, sim } = pedal;
    assert.equal(await sim.control('select 12'), 'ok');
    await waitPageInStep(page, sim, GUARD_MS);
    await waitFor(async () => (await editorState(page)).slot === 12, GUARD_MS, 'slot 12 in the editor');
    const played = await pedalImage(sim, 'edit-buffer');
    assert.notDeepEqual(played, files.backup);

    await page.click('#nav-library');
    await page.evaluate((dir) => {
      const row = [...document.querySelectorAll('#backup-list tr')].find((tr) => tr.cells[0].textContent === dir);
      row.querySelector('.lib-load').click();
    }, BACKUP);
    await waitForText(page, 'restore-status', /^Pick a slot to restore/);
    await page.locator('#restore-list tr').first().click();
    await page.click('#restore-write');
    await waitFor(async () => (await textOf(page, 'restore-cancel')) === 'Close', GUARD_MS, 'the restore');
    await page.click('#restore-cancel');
    assert.deepEqual(await pedalImage(sim, 'slot 12'), files.backup);
    // The pedal still plays its own sound, shown as edited against the restored one.
    assert.deepEqual(await pedalImage(sim, 'edit-buffer'), played);
    const shown = await editorState(page);
    assert.deepEqual(shown.buffer, played);
    assert.deepEqual(shown.base, files.backup);
    await page.click('#nav-edit');
    assert.equal(await page.locator('#hdr-save').isDisabled(), false, 'Overwrite offered: the sound differs from the slot');
  });
});
