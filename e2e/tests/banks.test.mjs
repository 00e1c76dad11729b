// The slot picker, Save As, the footswitch bank grid and audition in the real
// window against the simulated pedal. What reached the pedal is read from the
// simulator's control socket, never back through the page.
import assert from 'node:assert/strict';
import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { before, describe, it } from 'node:test';
import { artefactDir, libraryIn, waitFor, pedalProgramForSuite } from '../support/index.mjs';

// Generous guards, never measures.
const GUARD_MS = 20_000;

const MARKUP_NAME = '<img src=x onerror=window.__xss=1>';
// Forty bytes that are not UTF-8: a lead byte followed by a non-continuation, twenty times.
const INVALID_UTF8_HEX = 'c328'.repeat(20);

const hexOf = (text) => Buffer.from(text, 'utf8').toString('hex');

async function pedalHex(sim, line) {
  const answer = await sim.control(line);
  const m = /^ok ([0-9a-f]{512})$/.exec(answer);
  assert.ok(m, `${line} answered ${answer.slice(0, 40)}`);
  return m[1];
}

async function pedalBanks(sim) {
  const answer = await sim.control('banks');
  const m = /^ok (\d+) ((?:\d+ ?){9})$/.exec(answer);
  assert.ok(m, `banks answered ${answer}`);
  return { current: Number(m[1]), assigns: m[2].trim().split(' ').map(Number) };
}

const status = (page) => page.evaluate(() => document.getElementById('saveas-status').textContent);
const rowNames = (page) =>
  page.evaluate(() => [...document.querySelectorAll('#saveas-list tr')].map((r) => r.cells[2].textContent));
const pickerShown = (page) => page.evaluate(() => !document.getElementById('saveas-modal').hidden);

async function waitForListing(page) {
  await page.waitForFunction(
    () => /^(Click a row to select|load failed at slot \d+)$/.test(document.getElementById('saveas-status').textContent),
    null,
    { timeout: GUARD_MS },
  );
}

async function assignButton(page, bank, fs) {
  return page.locator(`#bank-grid .bank-cell[data-bank="${bank}"][data-fs="${fs}"] + .bank-assign`);
}

describe('slot picker, Save As, bank grid and audition', () => {
  const pedal = pedalProgramForSuite({
    beforeStart: async (sim) => {
      assert.equal(await sim.control(`slot-name 3 ${hexOf(MARKUP_NAME)}`), 'ok');
      assert.equal(await sim.control(`slot-name 7 ${INVALID_UTF8_HEX}`), 'ok');
      assert.equal(await sim.control('slot-name 5 00'), 'ok');
      assert.equal(await sim.control('slot-erase 9'), 'ok');
    },
  });
  let libraryDir;

  before(async () => {
    libraryDir = libraryIn(pedal.home);
    await pedal.page.setViewportSize({ width: 1600, height: 1000 }).catch(() => {});
    // The whole connect: the table read and both streams on.
    await pedal.page.waitForFunction(() => window.__VESPARO_BANKS__?.bankState.bankAssign !== null, null, {
      timeout: GUARD_MS,
    });
    await waitFor(async () => /viz on .* telemetry on/.test(await pedal.sim.control('streams')), GUARD_MS, 'both streams on');
  });

  it('lists the pedal’s 128 names, a name holding markup as text with no element made from it', async () => {
    const { page } = pedal;
    await page.click('#hdr-saveas');
    await waitForListing(page);
    assert.equal(await status(page), 'Click a row to select');
    const names = await rowNames(page);
    assert.equal(names.length, 128);
    assert.equal(names[0], 'Preset 000');
    assert.equal(names[3], MARKUP_NAME);
    assert.equal(names[5], '(unnamed)');
    assert.equal(names[9], '(empty)');
    assert.equal(names[127], '(empty)');
    assert.match(names[7], /^(\uFFFD\(){20}$/);
    assert.equal(await page.evaluate(() => document.querySelectorAll('#saveas-modal img').length), 0);
    assert.equal(await page.evaluate(() => window.__xss), undefined);
    await page.screenshot({ path: path.join(artefactDir, 'banks-save-as-picker.png') });
  });

  it('saves the sound into slot 42 after the row and Overwrite', async () => {
    const { page, sim } = pedal;
    await page.locator('#saveas-list tr').nth(42).click();
    assert.equal(
      await page.evaluate(() => document.getElementById('saveas-confirm-label').textContent),
      'Overwrite slot 42 “Preset 042”:',
    );
    const sound = await page.evaluate(() => window.__VESPARO_EDITOR__.editState.editBuffer.slice());
    await page.click('#saveas-write');
    const expected = Buffer.from(sound).toString('hex');
    await waitFor(async () => (await pedalHex(sim, 'slot 42')) === expected, GUARD_MS, 'slot 42 holding the sound');
    assert.equal(await pickerShown(page), false);
  });

  it('saves the sound into the library in one press, then overwrites that file on the second of two', async () => {
    const { page, sim } = pedal;
    await page.click('#hdr-saveas');
    await waitForListing(page);
    await page.click('#saveas-to-lib');
    let files = [];
    await waitFor(
      async () => (files = (await readdir(libraryDir)).filter((f) => f.endsWith('.vps'))).length === 1,
      GUARD_MS,
      'a file in the library folder',
    );
    const file = path.join(libraryDir, files[0]);
    assert.equal((await readFile(file)).toString('hex'), await pedalHex(sim, 'edit-buffer'));
    await page.waitForFunction(() => document.getElementById('saveas-modal').hidden, null, { timeout: GUARD_MS });

    assert.equal(await sim.control('knob 22 3'), 'ok');
    await page.waitForFunction(() => window.__VESPARO_EDITOR__.editState.editBuffer[22] === 3, null, {
      timeout: GUARD_MS,
    });
    const edited = await pedalHex(sim, 'edit-buffer');
    await page.click('#hdr-saveas');
    await waitForListing(page);
    const overwrite = page.locator('#saveas-overwrite-lib');
    assert.equal(await overwrite.textContent(), `Overwrite ${files[0]}`);
    await overwrite.click();
    assert.equal(await overwrite.textContent(), `Press again to overwrite ${files[0]}`);
    assert.notEqual((await readFile(file)).toString('hex'), edited);
    await overwrite.click();
    await waitFor(async () => (await readFile(file)).toString('hex') === edited, GUARD_MS, 'the file overwritten');
    await page.waitForFunction(() => document.getElementById('saveas-modal').hidden, null, { timeout: GUARD_MS });
    assert.deepEqual(
      (await readdir(libraryDir)).filter((f) => f.endsWith('.vps')),
      files,
    );
  });

  it('recalls the slot of a pressed bank cell on the pedal', async () => {
    const { page, sim } = pedal;
    const before = await pedalBanks(sim);
    await page.screenshot({ path: path.join(artefactDir, 'banks-grid.png') });
    await page.click('#bank-grid .bank-cell[data-bank="1"][data-fs="L"]');
    const slot = before.assigns[4];
    const image = await pedalHex(sim, `slot ${slot}`);
    await waitFor(async () => (await pedalHex(sim, 'edit-buffer')) === image, GUARD_MS, `the pedal playing slot ${slot}`);
    assert.equal((await pedalBanks(sim)).current, 1);
    assert.equal(await page.evaluate(() => document.querySelectorAll('#bank-grid img').length), 0);
    await page.waitForFunction(
      () => document.querySelector('#bank-grid .bank-cell[data-bank="1"][data-fs="L"]').classList.contains('fs-now'),
      null,
      { timeout: GUARD_MS },
    );
  });

  it('writes an assigned slot into the pedal’s bank table without changing the sound', async () => {
    const { page, sim } = pedal;
    const sound = await pedalHex(sim, 'edit-buffer');
    await (await assignButton(page, 2, 'R')).click();
    await waitForListing(page);
    await page.locator('#saveas-list tr').nth(77).click();
    await page.screenshot({ path: path.join(artefactDir, 'banks-assign-picker.png') });
    await page.click('#saveas-write');
    await waitFor(async () => (await pedalBanks(sim)).assigns[8] === 77, GUARD_MS, 'cell C-R holding slot 77');
    assert.equal((await pedalBanks(sim)).current, 1);
    assert.equal(await pedalHex(sim, 'edit-buffer'), sound);
    const cellText = await page.evaluate(
      () => document.querySelector('#bank-grid .bank-cell[data-bank="2"][data-fs="R"] .bank-text').textContent,
    );
    assert.equal(cellText, '077 Preset 077');
  });

  it('auditions a slot and, on Cancel, gives the pedal the user’s unsaved sound again', async () => {
    const { page, sim } = pedal;
    assert.equal(await sim.control('knob 21 77'), 'ok');
    await page.waitForFunction(() => window.__VESPARO_EDITOR__.editState.editBuffer[21] === 77, null, {
      timeout: GUARD_MS,
    });
    const usersSound = await pedalHex(sim, 'edit-buffer');
    await (await assignButton(page, 1, 'R')).click();
    await waitForListing(page);
    await page.locator('#saveas-list tr').nth(50).click();
    await page.click('#saveas-audition');
    const auditioned = await pedalHex(sim, 'slot 50');
    await waitFor(async () => (await pedalHex(sim, 'edit-buffer')) === auditioned, GUARD_MS, 'the pedal playing slot 50');
    assert.match(await status(page), /^Auditioning slot 50 “Preset 050” — Assign to keep it, or close to go back$/);
    await page.screenshot({ path: path.join(artefactDir, 'banks-audition.png') });
    await page.click('#saveas-cancel');
    await waitFor(async () => (await pedalHex(sim, 'edit-buffer')) === usersSound, GUARD_MS, 'the user’s sound back');
    await page.waitForFunction(() => !document.getElementById('hdr-dirty').hidden, null, { timeout: GUARD_MS });
  });

  it('switches the bank from its button after the unsaved-edits question: edits discarded, pedal bypassed, bank current', async () => {
    const { page, sim } = pedal;
    assert.equal(await page.evaluate(() => document.getElementById('hdr-dirty').hidden), false);
    const baseline = await page.evaluate(() => window.__VESPARO_EDITOR__.editState.baselineImage.slice());
    await page.click('#bank-grid tr:nth-child(2) .bank-name');
    await page.waitForFunction(() => !document.getElementById('confirm-modal').hidden, null, { timeout: GUARD_MS });
    const question = await page.evaluate(() => document.getElementById('confirm-msg').textContent);
    assert.match(
      question,
      /^You have unsaved edits\. Switch to BANK A\? The sound turns off \(bypass\)\. Save & Switch overwrites slot \d{3} first\.$/,
    );
    await page.click('#confirm-alt');
    await waitFor(async () => (await pedalBanks(sim)).current === 0, GUARD_MS, 'bank A current on the pedal');
    await waitFor(
      async () => (await pedalHex(sim, 'edit-buffer')) === Buffer.from(baseline).toString('hex'),
      GUARD_MS,
      'the pedal holding the last saved sound again',
    );
    await page.waitForFunction(() => !document.getElementById('bank-bypass').hidden, null, { timeout: GUARD_MS });
    assert.equal(await page.evaluate(() => document.querySelector('#bank-grid tr.current .bank-name').textContent), 'BANK A');
    await page.screenshot({ path: path.join(artefactDir, 'banks-bypassed.png') });
  });

  for (const [fault, what] of [
    ['status PRESET_META_READ 3', 'an error status'],
    ['silent PRESET_META_READ', 'no answer'],
  ]) {
    it(`says where the listing stopped when the pedal gives ${what}, and can be closed and opened again`, async () => {
      const { page, sim } = pedal;
      assert.equal(await sim.control(fault), 'ok');
      await page.click('#hdr-saveas');
      await waitForListing(page);
      assert.equal(await status(page), 'load failed at slot 0');
      assert.equal((await rowNames(page)).length, 0);
      await page.click('#saveas-cancel');
      assert.equal(await pickerShown(page), false);
      assert.equal(await sim.control('clear'), 'ok');
      await page.click('#hdr-saveas');
      await waitForListing(page);
      assert.equal((await rowNames(page)).length, 128);
      await page.click('#saveas-cancel');
    });
  }
});
