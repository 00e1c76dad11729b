// The header's name, Overwrite and Set Default, and undo and redo from the
// keyboard, in the real window against the simulated pedal. What reached the
// pedal is read from the simulator's control socket.
import assert from 'node:assert/strict';
import path from 'node:path';
import { before, describe, it } from 'node:test';
import {
  bundleForPage,
  artefactDir,
  waitFor,
  pedalProgramForSuite,
  cell,
  logText,
  pedalImage,
  pedalParam,
  waitPageInStep,
} from '../support/index.mjs';

// Generous guards, never measures.
const WAIT_MS = 15_000;
const SLOT = 5;
const NAME_BYTES = [180, 220];

const nameOf = (bytes) =>
  Buffer.from(bytes.slice(...NAME_BYTES))
    .toString('latin1')
    .replace(/\0+$/, '');

/** The image with a name written as a save writes it: 40 bytes, zero-filled. */
function withName(bytes, name) {
  const copy = bytes.slice();
  for (let i = 0; i < 40; i++) copy[180 + i] = i < name.length ? name.charCodeAt(i) : 0;
  return copy;
}

async function pedalParams(sim, ids) {
  const values = [];
  for (const id of ids) values.push(await pedalParam(sim, id));
  return values;
}

async function header(page) {
  return page.evaluate(() => ({
    slot: document.getElementById('hdr-slot').textContent,
    name: document.getElementById('hdr-name').value,
    unsaved: !document.getElementById('hdr-dirty').hidden,
    overwrite: !document.getElementById('hdr-save').disabled,
  }));
}

async function confirm(page, question) {
  await page.locator('#confirm-modal').waitFor({ state: 'visible', timeout: WAIT_MS });
  assert.equal(await page.locator('#confirm-msg').textContent(), question);
  await page.locator('#confirm-ok').click();
}

async function rename(page, typed) {
  await page.locator('#hdr-name').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type(typed);
}

describe('the header and undo against the simulated pedal', () => {
  const pedal = pedalProgramForSuite({ ready: 'editor online' });

  before(async () => {
    assert.equal(await pedal.sim.control(`select ${SLOT} 2`), 'ok');
    await waitFor(async () => (await header(pedal.page)).slot === '005', WAIT_MS, 'the header on slot 005');
    // The header names the slot before the slot's sound has been read.
    await waitPageInStep(pedal.page, pedal.sim, WAIT_MS);
  });

  it('renames the sound, drops what a name cannot hold, and Overwrite writes name and sound into the slot', async () => {
    const { page, sim } = pedal;
    const sound = await pedalImage(sim, 'edit-buffer');
    assert.deepEqual(await header(page), { slot: '005', name: nameOf(sound), unsaved: false, overwrite: false });
    // With a buffer to act on, the storage-mode buttons of STORAGE and FIRMWARE are enabled.
    assert.deepEqual(
      await page.evaluate(() => ['hid-storage', 'hid-storage-fw'].map((id) => document.getElementById(id).disabled)),
      [false, false],
    );

    await rename(page, 'Night é<Lead>!');
    assert.deepEqual(await header(page), { slot: '005', name: 'NIGHT LEAD!', unsaved: true, overwrite: true });
    await page.screenshot({ path: path.join(artefactDir, 'header-unsaved.png') });

    await page.locator('#hdr-save').click();
    await confirm(page, 'Overwrite slot 5?');
    await waitFor(async () => !(await header(page)).unsaved, WAIT_MS, 'the unsaved mark to clear');
    assert.deepEqual(await pedalImage(sim, `slot ${SLOT}`), withName(sound, 'NIGHT LEAD!'));
    assert.match(await logText(page), /SAVE → slot 5 "NIGHT LEAD!" OK \(PRESET_WRITE, CRC ✓\)/);
    assert.deepEqual(await header(page), { slot: '005', name: 'NIGHT LEAD!', unsaved: false, overwrite: false });
    await page.screenshot({ path: path.join(artefactDir, 'header-saved.png') });
  });

  it('keeps a long name to 40 characters, and a save the pedal refuses loses nothing', async () => {
    const { page, sim } = pedal;
    const stored = await pedalImage(sim, `slot ${SLOT}`);
    const long = 'ABCDEFGHIJ'.repeat(5);
    await page.locator('#hdr-name').click();
    await page.keyboard.press('Control+A');
    await page.keyboard.insertText(long);
    assert.equal((await header(page)).name, long.slice(0, 40));

    assert.equal(await sim.control('status PRESET_WRITE 3'), 'ok');
    await page.locator('#hdr-save').click();
    await confirm(page, 'Overwrite slot 5?');
    await waitFor(async () => /save failed \(slot 5\): /.test(await logText(page)), WAIT_MS, 'the refusal in the log');
    assert.deepEqual(await header(page), { slot: '005', name: long.slice(0, 40), unsaved: true, overwrite: true });
    assert.deepEqual(await pedalImage(sim, `slot ${SLOT}`), stored);

    assert.equal(await sim.control('clear'), 'ok');
    await page.locator('#hdr-save').click();
    await confirm(page, 'Overwrite slot 5?');
    await waitFor(async () => !(await header(page)).unsaved, WAIT_MS, 'the unsaved mark to clear');
    assert.equal(nameOf(await pedalImage(sim, `slot ${SLOT}`)), long.slice(0, 40));
  });

  it('Set Default writes the default sound into the edit buffer only, and undo brings the sound back', async () => {
    const { page, sim } = pedal;
    const stored = await pedalImage(sim, `slot ${SLOT}`);
    const sound = await pedalImage(sim, 'edit-buffer');
    await page.evaluate(await bundleForPage('DefaultSound', "export { defaultImage } from './main/preset/presetImage';"));
    const defaultSound = await page.evaluate(() => window.DefaultSound.defaultImage());

    await page.locator('#hdr-setdef').click();
    await confirm(page, 'Reset the current sound to the default patch? (nothing is saved to a slot)');
    await waitFor(async () => (await header(page)).name === 'default', WAIT_MS, 'the default sound in the header');
    assert.deepEqual(await pedalImage(sim, 'edit-buffer'), defaultSound);
    assert.deepEqual(await pedalImage(sim, `slot ${SLOT}`), stored);
    assert.deepEqual(await header(page), { slot: '005', name: 'default', unsaved: true, overwrite: true });
    await page.screenshot({ path: path.join(artefactDir, 'header-default.png') });

    await page.locator('#hdr-name').evaluate((input) => input.blur());
    await page.keyboard.press('Control+Z');
    await waitFor(async () => (await logText(page)).includes('UNDO: default ('), WAIT_MS, 'the undo of Set Default');
    assert.deepEqual(await pedalImage(sim, 'edit-buffer'), sound);
    assert.equal((await header(page)).unsaved, false);
  });

  it('undoes three knob turns from the keyboard on the pedal, and redoes them', async () => {
    const { page, sim } = pedal;
    const ids = [17, 18, 93];
    const start = await pedalParams(sim, ids);
    for (const id of ids) {
      const box = await cell(page, id).locator('canvas.knob').boundingBox();
      assert.ok(box, `knob ${id} is on screen`);
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      const was = await pedalParam(sim, id);
      await page.mouse.wheel(0, was > 100 ? 36 : -36);
      await waitFor(async () => (await pedalParam(sim, id)) !== was, WAIT_MS, `knob ${id} turned on the pedal`);
    }
    const turned = await pedalParams(sim, ids);
    assert.notDeepEqual(turned, start);

    for (let i = 0; i < 3; i++) await page.keyboard.press('Control+Z');
    await waitFor(
      async () => JSON.stringify(await pedalParams(sim, ids)) === JSON.stringify(start),
      WAIT_MS,
      'the three knobs back',
    );
    await page.keyboard.press('Control+Shift+Z');
    await page.keyboard.press('Control+Y');
    await page.keyboard.press('Control+Shift+Z');
    await waitFor(
      async () => JSON.stringify(await pedalParams(sim, ids)) === JSON.stringify(turned),
      WAIT_MS,
      'the three knobs turned again',
    );
    const shown = await Promise.all(ids.map((id) => cell(page, id).locator('input[type=range]').inputValue().then(Number)));
    assert.deepEqual(shown, turned);
  });
  it('does not flash the header again on the way back to EDIT', async () => {
    const { page, sim } = pedal;
    const running = () =>
      page.evaluate(() =>
        document
          .getElementById('app-header')
          .getAnimations()
          .map((a) => a.playState),
      );
    // The end of this flash, not of one still running from before: an end counts only
    // after a start seen here.
    await page.evaluate(() => {
      const header = document.getElementById('app-header');
      let started = false;
      window.__flashEnded = false;
      header.addEventListener('animationstart', (event) => {
        if (event.target === event.currentTarget) started = true;
      });
      header.addEventListener('animationend', (event) => {
        if (event.target === event.currentTarget && started) window.__flashEnded = true;
      });
    });
    assert.equal(await sim.control('select 3'), 'ok');
    await page.waitForFunction(() => window.__flashEnded, null, { timeout: WAIT_MS });
    await page.evaluate(() => document.getElementById('nav-library').click());
    // A frame drawn off EDIT, as when the user looks at another page.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
    await page.evaluate(() => document.getElementById('nav-edit').click());
    assert.deepEqual(await running(), []);
  });
});
