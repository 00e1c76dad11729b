// The page writes and saves the pedal's sound only from a copy it can vouch
// for, in the real window against the simulated pedal: after a preset change
// or sample editing it could not read, and after a write the pedal never
// answered. What reached the pedal is read from the simulator.
import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, it } from 'node:test';
import {
  artefactDir,
  waitFor,
  pedalProgramForSuite,
  pageBuffer,
  visibleText,
  pedalImage,
  pedalParam,
  pedalRequests,
  saveAsIntoSlot,
  waitPageInStep,
  wheelKnob,
} from '../support/index.mjs';

// Generous guards, never measures.
const GUARD_MS = 30_000;
const field = (id) => `.sfield[data-id="${id}"]`;
const FREQ = 17;
const TUNING = 84;
const SCOPE_MODE = 222;

async function waitForNotice(page, pattern, what) {
  await waitFor(async () => pattern.test((await visibleText(page, 'page-notice-text')) ?? ''), GUARD_MS, what);
}

/** A different entry of a list field, chosen as a user does. */
async function pickAnother(page, id) {
  const select = page.locator(`${field(id)} select`);
  const options = await select.locator('option').evaluateAll((all) => all.map((o) => o.value));
  const now = await select.inputValue();
  await select.selectOption(options.find((value) => value !== now));
}

describe('a sound the page could not read', () => {
  const pedal = pedalProgramForSuite({ ready: 'editor online' });

  it('writes no road’s image into the pedal, and the next read shows slot 7’s own sound as the clean one', async () => {
    const { page, sim } = pedal;
    // An undo step of the sound before the change: a quick field's write.
    await pickAnother(page, SCOPE_MODE);
    await waitFor(async () => (await pedalRequests(sim, 'EDIT_BUFFER_WRITE')) === 1, GUARD_MS, 'the quick write');
    const slot7 = await pedalImage(sim, 'slot 7');

    assert.equal(await sim.control('silent EDIT_BUFFER_READ'), 'ok');
    assert.equal(await sim.control('select 7'), 'ok');
    await waitFor(async () => (await visibleText(page, 'unread-note')) !== null, GUARD_MS, 'the unread note');

    // Every road that writes a whole image, through real input.
    const roads = [
      ['Undo', async () => page.keyboard.press('Control+Z')],
      ['Quick change', async () => pickAnother(page, SCOPE_MODE)],
      [
        'Apply',
        async () => {
          await pickAnother(page, TUNING);
          await page.click('#settings-apply');
        },
      ],
    ];
    for (const [action, act] of roads) {
      await page.evaluate(() => document.getElementById('page-notice-close')?.click());
      await act();
      await waitForNotice(page, new RegExp(`^${action} failed: the pedal changed preset`), `${action} refused`);
      if (action === 'Apply') await page.screenshot({ path: path.join(artefactDir, 'sound-unread-refusal.png') });
    }
    assert.equal(await pedalRequests(sim, 'EDIT_BUFFER_WRITE'), 1);
    assert.deepEqual(await pedalImage(sim, 'edit-buffer'), slot7);

    // The pedal can be read again; a refused try reads it, and the page shows slot 7's own sound.
    assert.equal(await sim.control('clear'), 'ok');
    await page.keyboard.press('Control+Z');
    await waitPageInStep(page, sim, GUARD_MS);
    assert.equal(await page.locator('#hdr-save').isDisabled(), true, 'nothing to overwrite: the sound is clean');
    assert.equal(await pedalRequests(sim, 'PRESET_WRITE'), 0);
    assert.deepEqual(await pedalImage(sim, 'slot 7'), slot7);
  });

  it('after sample editing, saves nothing until the pedal’s sound is read, then saves what the pedal holds', async () => {
    const { page, sim } = pedal;
    const freq = ((await pedalParam(sim, FREQ)) + 20) % 128;
    const slot40 = await pedalImage(sim, 'slot 40');
    assert.equal(await sim.control('state 136'), 'ok');
    await page.waitForFunction(() => document.getElementById('editor').classList.contains('sample'), null, { timeout: GUARD_MS });
    assert.equal(await sim.control(`knob ${FREQ} ${freq}`), 'ok');
    assert.equal(await sim.control('silent EDIT_BUFFER_READ'), 'ok');
    assert.equal(await sim.control('state 128'), 'ok');
    await waitFor(async () => (await visibleText(page, 'unread-note')) !== null, GUARD_MS, 'the unread note');
    assert.equal(await page.locator('#hdr-saveas').isDisabled(), true);
    assert.equal(await pedalRequests(sim, 'PRESET_WRITE'), 0);

    assert.equal(await sim.control('clear'), 'ok');
    await page.keyboard.press('Control+Z'); // refused, and reads the pedal again
    await waitPageInStep(page, sim, GUARD_MS);
    assert.equal((await pageBuffer(page))[FREQ], freq);
    await saveAsIntoSlot(page, 40);
    await waitFor(async () => (await pedalRequests(sim, 'PRESET_WRITE')) === 1, GUARD_MS, 'the save');
    const saved = await pedalImage(sim, 'slot 40');
    assert.notDeepEqual(saved, slot40);
    assert.equal(saved[FREQ], freq);
  });
});

describe('a write the pedal never answered', () => {
  const pedal = pedalProgramForSuite({ ready: 'editor online' });

  // The failures that leave the copy not confirmed: the pedal ignores the request and never answers.
  const FAILURES = [
    ['a knob turn', 'PARAM_SET', 'Parameter change', (page) => wheelKnob(page, FREQ, 5)],
    ['a quick field', 'EDIT_BUFFER_WRITE', 'Quick change', (page) => pickAnother(page, SCOPE_MODE)],
  ];
  for (const [road, type, action, act] of FAILURES) {
    it(`${road}: says it was not confirmed, reads the pedal again, and shows its sound`, async () => {
      const { page, sim } = pedal;
      const held = await pedalImage(sim, 'edit-buffer');
      const reads = await pedalRequests(sim, 'EDIT_BUFFER_READ');
      // The row before may have left its own notice up.
      await page.evaluate(() => document.getElementById('page-notice-close')?.click());
      assert.equal(await sim.control(`silent ${type}`), 'ok');
      await act(page);
      await waitForNotice(page, new RegExp(`^${action} not confirmed by the pedal: no response to request`), 'the notice');
      await page.screenshot({ path: path.join(artefactDir, `not-confirmed-${type.toLowerCase()}.png`) });
      // Trusted again only through a read of the pedal after the lost answer (the failed write asks for none itself).
      await waitFor(async () => (await pedalRequests(sim, 'EDIT_BUFFER_READ')) > reads, GUARD_MS, 'the pedal read again');
      await page.waitForFunction(() => !document.getElementById('hdr-saveas').disabled, null, { timeout: GUARD_MS });
      assert.deepEqual(await pageBuffer(page), held);
      assert.equal(await sim.control('clear'), 'ok');
    });
  }

  it('a save on the wire when the pedal goes away reads as not confirmed, and the slot holds it', async () => {
    const { page, sim } = pedal;
    assert.equal(await sim.control('select 12'), 'ok');
    await waitPageInStep(page, sim, GUARD_MS);
    await wheelKnob(page, FREQ, 3);
    await page.waitForFunction(() => !document.getElementById('hdr-save').disabled, null, { timeout: GUARD_MS });
    const slot = await page.evaluate(() => window.__VESPARO_EDITOR__.editState.editingSlot);
    assert.equal(await sim.control('hold PRESET_WRITE'), 'ok');
    await page.click('#hdr-save');
    await page.locator('#confirm-ok').click();
    await waitFor(async () => (await pedalRequests(sim, 'PRESET_WRITE')) === 1, GUARD_MS, 'the write on the wire');
    const written = await pedalImage(sim, `slot ${slot}`);
    const turned = await pedalParam(sim, FREQ);
    assert.equal(await sim.control('unplug'), 'ok');
    await waitForNotice(
      page,
      new RegExp(
        `^Save to slot ${slot} not confirmed by the pedal: no response to request 0x12 \\(SEQ \\d+\\): I/O thread is gone$`,
      ),
      'the notice',
    );
    assert.equal(written[FREQ], turned);
  });
});
