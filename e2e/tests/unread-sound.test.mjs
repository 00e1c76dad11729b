// What the page shows and saves when it cannot read the pedal's sound, in the
// real window against the simulated pedal: a failed re-read after the pedal
// changed preset, and a connect whose first sync fails. What reached the
// pedal's slots is read from the simulator.
import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, it } from 'node:test';
import {
  artefactDir,
  waitFor,
  pedalProgramForSuite,
  waitUntilConnected,
  pageBuffer,
  visibleText,
  pedalImage,
} from '../support/index.mjs';

// Generous guards, never measures.
const GUARD_MS = 30_000;

async function presetWrites(sim) {
  return Number(/^ok (\d+)$/.exec(await sim.control('requests PRESET_WRITE'))[1]);
}

async function openListedPicker(page) {
  await page.click('#hdr-saveas');
  await waitFor(
    () => page.evaluate(() => document.getElementById('saveas-status').textContent === 'Click a row to select'),
    GUARD_MS,
    'the slot list',
  );
}

async function saveIntoSlot(page, slot) {
  await page.locator('#saveas-list tr').nth(slot).click();
  await page.click('#saveas-write');
}

describe('a failed re-read after the pedal changed preset', () => {
  const pedal = pedalProgramForSuite({ ready: 'sound read' });

  it('is said over the editor and keeps Save As from writing the previous sound into a slot', async () => {
    const { page, sim } = pedal;
    const shownSound = await pageBuffer(page);
    const slot40 = await pedalImage(sim, 'slot 40');
    assert.equal(await visibleText(page, 'unread-note'), null);

    // The picker is open when the pedal changes preset and its sound cannot be read.
    await openListedPicker(page);
    assert.equal(await sim.control('silent EDIT_BUFFER_READ'), 'ok');
    assert.equal(await sim.control('select 9'), 'ok');
    await waitFor(async () => (await visibleText(page, 'unread-note')) !== null, GUARD_MS, 'the note');
    assert.match(await visibleText(page, 'unread-note'), /^The pedal changed preset, but its sound could not be read \(.+\)\./);
    await saveIntoSlot(page, 40);

    // Every retry has failed by now; the note still says so.
    await waitFor(
      async () => /The sound shown is the previous one; nothing is saved/.test((await visibleText(page, 'unread-note')) ?? ''),
      GUARD_MS,
      'the retries to end',
    );
    await page.screenshot({ path: path.join(artefactDir, 'unread-sound-note.png') });
    assert.deepEqual(await pageBuffer(page), shownSound);
    assert.equal(await page.evaluate(() => document.getElementById('hdr-saveas').disabled), true);
    assert.equal(await presetWrites(sim), 0);
    assert.deepEqual(await pedalImage(sim, 'slot 40'), slot40);
    assert.match(
      await visibleText(page, 'page-notice-text'),
      /^Save to slot 40 failed: the pedal changed preset while the picker was open$/,
    );
  });

  it('lets a save write what the pedal plays once its sound was read', async () => {
    const { page, sim } = pedal;
    assert.equal(await sim.control('clear EDIT_BUFFER_READ'), 'ok');
    assert.equal(await sim.control('select 9'), 'ok');
    await waitFor(async () => (await visibleText(page, 'unread-note')) === null, GUARD_MS, 'the note to go');
    const played = await pedalImage(sim, 'edit-buffer');
    assert.deepEqual(await pageBuffer(page), played);
    await openListedPicker(page);
    await saveIntoSlot(page, 40);
    await waitFor(async () => (await presetWrites(sim)) === 1, GUARD_MS, 'the save');
    assert.deepEqual(await pedalImage(sim, 'slot 40'), played);
  });
});

describe('a connect whose first sync fails', () => {
  const pedal = pedalProgramForSuite({ beforeStart: (sim) => sim.control('silent EDIT_BUFFER_READ') });

  it('shows the read’s error beside “Press Connect to sync”', async () => {
    const { page } = pedal;
    await waitUntilConnected(page);
    await waitFor(async () => (await visibleText(page, 'editor-offline-reason')) !== null, GUARD_MS, 'the reason');
    assert.match(await visibleText(page, 'editor-offline-reason'), /^The pedal's sound could not be read: .+/);
    assert.ok((await visibleText(page, 'editor-offline-note')).includes('Press Connect to sync with your VESPARO.'));
    await page.screenshot({ path: path.join(artefactDir, 'unread-sound-offline-reason.png') });
  });
});
