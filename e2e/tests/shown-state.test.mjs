// What the page shows stays true to the pedal: the bank grid after a program
// change from MIDI, and a switch to storage mode that the pedal ignored. The
// pedal's side is read from the simulator.
import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, it } from 'node:test';
import { artefactDir, click, pedalProgramForSuite, visibleText, waitFor, waitForConnState } from '../support/index.mjs';

const GUARD_MS = 60_000;

const markedCells = (page) =>
  page.evaluate(() =>
    Array.from(document.querySelectorAll('#bank-grid .bank-cell.fs-now')).map((c) => `${c.dataset.bank}${c.dataset.fs}`),
  );

const scopeFrames = (page) => page.evaluate(() => Number.parseInt(document.getElementById('viz-count').textContent, 10));

describe('what is shown is what the pedal does', () => {
  const pedal = pedalProgramForSuite({ ready: 'editor online' });

  it('a program change from MIDI moves the playing mark off a cell that does not hold the new sound', async () => {
    const { page, sim } = pedal;
    assert.equal(await sim.control('banks'), 'ok 0 0 1 2 3 4 5 6 7 8');
    // Footswitch L of bank A (slot 1) engaged, as a press on the pedal does it.
    assert.equal(await sim.control('state 0x80'), 'ok');
    assert.equal(await sim.control('select 1 0'), 'ok');
    await waitFor(async () => (await markedCells(page)).join() === '0L', GUARD_MS, 'cell A/L marked as playing');
    assert.equal(await sim.control('select 9 1'), 'ok');
    await waitFor(
      () => page.evaluate(() => window.__VESPARO_EDITOR__.editState.editingSlot === 9),
      GUARD_MS,
      'the program change seen',
    );
    // Scope frames, which carry the status byte, keep naming footswitch L; none of bank A's cells holds slot 9.
    const frames = await scopeFrames(page);
    await waitFor(async () => (await scopeFrames(page)) >= frames + 3, GUARD_MS, 'more status bytes');
    assert.deepEqual(await markedCells(page), []);
    assert.equal(await sim.control('select 1 1'), 'ok');
    await waitFor(async () => (await markedCells(page)).join() === '0L', GUARD_MS, 'cell A/L marked again');
  });

  it('a switch to storage mode the pedal ignores leaves the page connected and says so', async () => {
    const { page, sim } = pedal;
    assert.equal(await sim.control('silent MODE_SWITCH'), 'ok');
    await click(page, 'nav-storage');
    await click(page, 'hid-storage');
    await waitFor(
      async () => ((await visibleText(page, 'page-notice-text')) ?? '').startsWith('The pedal did not switch to storage mode'),
      GUARD_MS,
      'the notice',
    );
    await waitForConnState(page, 'connected', GUARD_MS);
    assert.equal(await visibleText(page, 'hid-connect'), null);
    await page.screenshot({ path: path.join(artefactDir, 'storage-switch-ignored.png') });
    assert.equal(await sim.control('mode'), 'ok hid');
    assert.equal(await sim.control('connections'), 'ok 1');
    assert.equal(await sim.control('clear MODE_SWITCH'), 'ok');
  });
});
