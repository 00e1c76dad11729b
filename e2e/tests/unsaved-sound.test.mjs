// The user's unsaved sound survives what the pedal does, in the real window
// against the simulated pedal: a reconnect on every road, a failed write-back
// after an audition; and a preset change the player makes on the pedal, which
// wins, drops it only with a word on the notice line, also when the page kept
// it one undo away. Whether the sound is unsaved, and what reached the pedal,
// is read from the simulator.
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';
import {
  artefactDir,
  cell,
  click,
  libraryIn,
  logText,
  pageBuffer,
  pedalImage,
  pedalParam,
  pedalProgramForSuite,
  pedalRequests,
  visibleText,
  waitFor,
  waitForConnState,
  waitPageInStep,
  wheelKnob,
} from '../support/index.mjs';

// Generous guards, never measures.
const GUARD_MS = 30_000;
const SENS = 0;
const COMP = 1;
const FREQ = 17;
const EDITED_SLOT = 15;

const DROPPED = 'The pedal changed preset, so your unsaved sound was dropped; it cannot be undone.';

const editingSlot = (page) => page.evaluate(() => window.__VESPARO_EDITOR__.editState.editingSlot);
const dialogShown = (page) => page.evaluate(() => !document.getElementById('confirm-modal').hidden);

async function waitForNotice(page, pattern, what) {
  await waitFor(async () => pattern.test((await visibleText(page, 'page-notice-text')) ?? ''), GUARD_MS, what);
}

/** The page shows the pedal's sound of `slot` after a read. */
async function waitForSoundOf(page, sim, slot) {
  await waitFor(async () => (await editingSlot(page)) === slot, GUARD_MS, `the page editing slot ${slot}`);
  await waitPageInStep(page, sim, GUARD_MS);
}

/** What the header says of the sound: its slot, the unsaved mark, Overwrite. */
async function header(page) {
  return {
    slot: await visibleText(page, 'hdr-slot'),
    unsaved: (await visibleText(page, 'hdr-dirty')) === '● unsaved',
    overwrite: !(await page.locator('#hdr-save').isDisabled()),
  };
}

/** Turns a knob on the page until the pedal holds the new value; resolves the pedal's sound then. */
async function turnKnob(page, sim, id) {
  const was = await pedalParam(sim, id);
  await wheelKnob(page, id, was > 64 ? -5 : 5);
  await waitFor(async () => (await pedalParam(sim, id)) !== was, GUARD_MS, `knob ${id} turned on the pedal`);
  await waitPageInStep(page, sim, GUARD_MS);
  return pedalImage(sim, 'edit-buffer');
}

/** Auditions `slot` from the picker of bank B's switch R, and waits for the pedal to play it. */
async function auditionFromBankCell(page, sim, slot) {
  await page.click('#bank-grid .bank-cell[data-bank="1"][data-fs="R"] + .bank-assign');
  await page.waitForFunction(() => document.getElementById('saveas-status').textContent === 'Click a row to select', null, {
    timeout: GUARD_MS,
  });
  await page.locator('#saveas-list tr').nth(slot).click();
  await page.click('#saveas-audition');
  const auditioned = await pedalImage(sim, `slot ${slot}`);
  await waitFor(
    async () => JSON.stringify(await pedalImage(sim, 'edit-buffer')) === JSON.stringify(auditioned),
    GUARD_MS,
    `the pedal playing slot ${slot}`,
  );
}

/** Closes the picker while the pedal leaves edit-buffer writes unanswered, and waits for the offer to write again. */
async function cancelWithWriteBackUnanswered(page, sim) {
  assert.equal(await sim.control('silent EDIT_BUFFER_WRITE'), 'ok');
  await page.click('#saveas-cancel');
  await waitForNotice(
    page,
    /^Putting your sound back after the audition not confirmed by the pedal: no response to request 0x15 /,
    'the failed write-back said',
  );
  await waitFor(() => dialogShown(page), GUARD_MS, 'the offer to write the sound again');
  assert.match(await visibleText(page, 'confirm-msg'), /^Your sound was not put back after the audition: no response/);
  assert.equal(await visibleText(page, 'confirm-ok'), 'Write again');
}

/** The page and the pedal lose each other and find each other again. */
async function waitForReconnect(page) {
  await waitFor(async () => (await pageBuffer(page)) === null, GUARD_MS, 'the page to let the sound go');
  await waitForConnState(page, 'connected', GUARD_MS);
}

// The roads to a fresh baseline. Each starts with slot 15 playing; `edit` turns COMP on the page.
const ROADS = [
  [
    'Disconnect, then Connect',
    async ({ page, edit }) => {
      await edit();
      await click(page, 'hid-disconnect');
      await waitForConnState(page, 'disconnected', GUARD_MS);
      await click(page, 'hid-connect');
      await waitForConnState(page, 'connected', GUARD_MS);
    },
  ],
  [
    'an unplug and a plug',
    async ({ page, sim, edit }) => {
      await edit();
      assert.equal(await sim.control('unplug'), 'ok');
      await waitForConnState(page, 'disconnected (device closed)', GUARD_MS);
      assert.equal(await sim.control('plug'), 'ok');
      await click(page, 'hid-connect');
      await waitForConnState(page, 'connected', GUARD_MS);
    },
  ],
  [
    'a round trip through storage mode (the pedal restarts naming no slot)',
    async ({ page, sim, edit }) => {
      await edit();
      assert.equal(await sim.control('storage'), 'ok');
      // On EDIT the page ejects the drive it sees and connects again.
      await waitForReconnect(page);
      assert.equal(await sim.control('mode'), 'ok hid');
    },
  ],
  [
    'a knob turned while the preset it changed to was still unread',
    async ({ page, sim, edit }) => {
      assert.equal(await sim.control('silent EDIT_BUFFER_READ'), 'ok');
      assert.equal(await sim.control(`select ${EDITED_SLOT}`), 'ok');
      await waitFor(async () => (await visibleText(page, 'unread-note')) !== null, GUARD_MS, 'the unread note');
      await edit();
      assert.equal(await sim.control('clear'), 'ok');
      // A refused undo reads the pedal again, should the page have stopped trying.
      await page.keyboard.press('Control+Z');
      // The page's copy already matches (the knob went to both): what counts is the read.
      await waitFor(async () => (await visibleText(page, 'unread-note')) === null, GUARD_MS, 'the sound read again');
    },
  ],
];

describe('a read of the pedal’s sound that becomes the baseline', () => {
  const pedal = pedalProgramForSuite({ ready: 'editor online' });

  /** Slot 15 plays, as stored. */
  async function playSlot15() {
    const { page, sim } = pedal;
    assert.equal(await sim.control(`select ${EDITED_SLOT}`), 'ok');
    await waitForSoundOf(page, sim, EDITED_SLOT);
    assert.deepEqual(await header(page), { slot: '015', unsaved: false, overwrite: false });
  }

  /** COMP turned on the page until the pedal holds the new value. */
  async function turnComp() {
    const { page, sim } = pedal;
    const before = await pedalParam(sim, COMP);
    await wheelKnob(page, COMP, before > 64 ? -6 : 6);
    await waitFor(async () => (await pedalParam(sim, COMP)) !== before, GUARD_MS, 'COMP turned on the pedal');
  }

  /** A bank cell of another bank asks first; Cancel leaves the pedal as it was. */
  async function bankSwitchAsks() {
    const { page, sim } = pedal;
    const held = await pedalImage(sim, 'edit-buffer');
    await page.click('#bank-grid .bank-cell[data-bank="1"][data-fs="L"]');
    await waitFor(() => dialogShown(page), GUARD_MS, 'the unsaved-edits question');
    assert.match(await visibleText(page, 'confirm-msg'), /^You have unsaved edits\. Switch to \d{3} /);
    await page.click('#confirm-cancel');
    assert.deepEqual(await pedalImage(sim, 'edit-buffer'), held);
  }

  for (const [road, travel] of ROADS) {
    it(`after ${road}, shows the edited slot 15 as unsaved and a bank switch asks first`, async () => {
      const { page, sim } = pedal;
      await playSlot15();
      const stored = await pedalImage(sim, `slot ${EDITED_SLOT}`);
      await travel({ page, sim, edit: turnComp });
      await waitForSoundOf(page, sim, EDITED_SLOT);

      // The truth: the pedal plays an edit of slot 15 that the slot does not store.
      const playing = await pedalImage(sim, 'edit-buffer');
      assert.notEqual(playing[COMP], stored[COMP]);
      assert.deepEqual(await pedalImage(sim, `slot ${EDITED_SLOT}`), stored);
      assert.deepEqual(await header(page), { slot: '015', unsaved: true, overwrite: true });
      if (road.startsWith('a round trip')) await page.screenshot({ path: path.join(artefactDir, 'unsaved-after-storage.png') });
      await bankSwitchAsks();
    });
  }

  it('after a reconnect, shows a sound equal to its slot as clean, and a bank cell recalls at once', async () => {
    const { page, sim } = pedal;
    await playSlot15();
    await click(page, 'hid-disconnect');
    await waitForConnState(page, 'disconnected', GUARD_MS);
    await click(page, 'hid-connect');
    await waitForConnState(page, 'connected', GUARD_MS);
    await waitForSoundOf(page, sim, EDITED_SLOT);
    assert.deepEqual(await header(page), { slot: '015', unsaved: false, overwrite: false });

    await page.click('#bank-grid .bank-cell[data-bank="1"][data-fs="L"]');
    await waitFor(async () => (await editingSlot(page)) !== EDITED_SLOT, GUARD_MS, 'the recall');
    assert.equal(await dialogShown(page), false);
  });
});

describe('a write-back after an audition that the pedal leaves unanswered', () => {
  const pedal = pedalProgramForSuite({ ready: 'editor online' });

  it('is said on the notice line, and the user’s sound is written again once the pedal answers', async () => {
    const { page, sim } = pedal;
    assert.equal(await sim.control(`select ${EDITED_SLOT}`), 'ok');
    await waitForSoundOf(page, sim, EDITED_SLOT);
    const usersSound = await turnKnob(page, sim, SENS);
    await auditionFromBankCell(page, sim, 50);

    await cancelWithWriteBackUnanswered(page, sim);
    await page.screenshot({ path: path.join(artefactDir, 'audition-write-back-failed.png') });
    // The pedal plays slot 15 as stored, not the user's sound.
    assert.deepEqual(await pedalImage(sim, 'edit-buffer'), await pedalImage(sim, `slot ${EDITED_SLOT}`));

    assert.equal(await sim.control('clear'), 'ok');
    await page.click('#confirm-ok');
    await waitFor(
      async () => JSON.stringify(await pedalImage(sim, 'edit-buffer')) === JSON.stringify(usersSound),
      GUARD_MS,
      'the user’s sound back on the pedal',
    );
    await waitPageInStep(page, sim, GUARD_MS);
    assert.equal((await header(page)).unsaved, true);
    await waitFor(async () => (await visibleText(page, 'page-notice-text')) === null, GUARD_MS, 'the notice to go');
  });

  it('turned down with Cancel, keeps the pedal’s sound, and Ctrl+Z writes the user’s sound back', async () => {
    const { page, sim } = pedal;
    const slot = EDITED_SLOT + 1;
    assert.equal(await sim.control(`select ${slot}`), 'ok');
    await waitForSoundOf(page, sim, slot);
    const usersSound = await turnKnob(page, sim, FREQ);
    await auditionFromBankCell(page, sim, 51);

    await cancelWithWriteBackUnanswered(page, sim);
    await page.click('#confirm-cancel');
    await waitFor(async () => !(await dialogShown(page)), GUARD_MS, 'the offer to close');
    const stored = await pedalImage(sim, `slot ${slot}`);
    assert.deepEqual(await pedalImage(sim, 'edit-buffer'), stored);
    await waitPageInStep(page, sim, GUARD_MS);
    assert.equal((await header(page)).unsaved, false);

    assert.equal(await sim.control('clear'), 'ok');
    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.press('Control+Z');
    await waitFor(
      async () => JSON.stringify(await pedalImage(sim, 'edit-buffer')) === JSON.stringify(usersSound),
      GUARD_MS,
      'the user’s sound back on the pedal',
    );
    assert.notEqual(usersSound[FREQ], stored[FREQ]);
    await waitPageInStep(page, sim, GUARD_MS);
    await waitFor(
      async () => Number(await cell(page, FREQ).locator('input[type=range]').inputValue()) === usersSound[FREQ],
      GUARD_MS,
      'the user’s FREQ on its knob',
    );
    assert.equal((await header(page)).unsaved, true);
    await waitFor(async () => (await visibleText(page, 'page-notice-text')) === null, GUARD_MS, 'the notice to go');
    await page.screenshot({ path: path.join(artefactDir, 'audition-write-back-undone.png') });
  });

  it('kept after Cancel, is dropped by a preset change on the pedal, which says so and plays the new preset', async () => {
    const { page, sim } = pedal;
    const slot = EDITED_SLOT + 2;
    const changedTo = 30;
    assert.equal(await sim.control(`select ${slot}`), 'ok');
    await waitForSoundOf(page, sim, slot);
    await turnKnob(page, sim, FREQ);
    await auditionFromBankCell(page, sim, 52);
    await cancelWithWriteBackUnanswered(page, sim);
    await page.click('#confirm-cancel');
    await waitFor(async () => !(await dialogShown(page)), GUARD_MS, 'the offer to close');
    assert.equal(await sim.control('clear'), 'ok');

    // The player steps on another preset.
    assert.equal(await sim.control(`select ${changedTo}`), 'ok');
    await waitForNotice(page, /^The pedal changed preset, so your unsaved sound was dropped/, 'the drop said');
    assert.equal(await visibleText(page, 'page-notice-text'), DROPPED);
    await waitForSoundOf(page, sim, changedTo);
    await page.screenshot({ path: path.join(artefactDir, 'audition-kept-sound-dropped.png') });
    const stored = await pedalImage(sim, `slot ${changedTo}`);
    assert.deepEqual(await pedalImage(sim, 'edit-buffer'), stored);
    assert.deepEqual(await header(page), { slot: String(changedTo).padStart(3, '0'), unsaved: false, overwrite: false });

    // Nothing is left to undo: the pedal keeps the player's preset.
    const writes = await pedalRequests(sim, 'EDIT_BUFFER_WRITE');
    const nothingToUndo = async () => (await logText(page)).split('UNDO: 履歴なし').length - 1;
    const before = await nothingToUndo();
    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.press('Control+Z');
    await waitFor(async () => (await nothingToUndo()) > before, GUARD_MS, 'the undo to find nothing');
    assert.equal(await pedalRequests(sim, 'EDIT_BUFFER_WRITE'), writes);
    assert.deepEqual(await pedalImage(sim, 'edit-buffer'), stored);
    assert.equal(await visibleText(page, 'page-notice-text'), DROPPED);
  });
});

describe('a preset change on the pedal while Save As is open', () => {
  const pedal = pedalProgramForSuite({ ready: 'editor online' });

  it('stores nothing into the chosen slot and says why', async () => {
    const { page, sim } = pedal;
    assert.equal(await sim.control('select 7'), 'ok');
    await waitForSoundOf(page, sim, 7);
    const sens = await pedalParam(sim, SENS);
    await wheelKnob(page, SENS, sens > 64 ? -5 : 5);
    await waitFor(async () => (await pedalParam(sim, SENS)) !== sens, GUARD_MS, 'SENS turned on the pedal');

    await page.click('#hdr-saveas');
    await page.waitForFunction(() => document.getElementById('saveas-status').textContent === 'Click a row to select', null, {
      timeout: GUARD_MS,
    });
    await page.locator('#saveas-list tr').nth(120).click();
    assert.equal(await sim.control('select 9'), 'ok');
    await waitForSoundOf(page, sim, 9);
    await waitForNotice(page, /^The pedal changed preset, so your unsaved sound was dropped/, 'the drop said');
    await page.click('#saveas-write');

    await waitForNotice(page, /^Save to slot 120 failed: the pedal changed preset while the picker was open$/, 'the refusal');
    await page.screenshot({ path: path.join(artefactDir, 'save-as-preset-changed.png') });
    assert.equal(await sim.control('slot 120'), 'ok empty');
    assert.equal(await pedalRequests(sim, 'PRESET_WRITE'), 0);
  });
});

describe('unsaved edits a library load kept one undo away', () => {
  const file = {};
  const pedal = pedalProgramForSuite({
    ready: 'editor online',
    beforeStart: async (sim, home) => {
      const image = await pedalImage(sim, 'slot 3');
      for (let i = 0; i < 40; i++) image[180 + i] = i < 'KEEPME'.length ? 'KEEPME'.charCodeAt(i) : 0;
      file.image = image;
      await mkdir(libraryIn(home), { recursive: true });
      await writeFile(path.join(libraryIn(home), 'KEEPME.vps'), Buffer.from(image));
    },
  });

  it('are dropped by a preset change on the pedal, which says so, and Ctrl+Z writes nothing', async () => {
    const { page, sim } = pedal;
    const changedTo = 9;
    assert.equal(await sim.control(`select ${EDITED_SLOT}`), 'ok');
    await waitForSoundOf(page, sim, EDITED_SLOT);
    await turnKnob(page, sim, FREQ);
    assert.equal((await header(page)).unsaved, true);

    await page.click('#nav-library');
    const row = page.locator('#lib-list tr', { hasText: 'KEEPME' });
    await row.waitFor({ timeout: GUARD_MS });
    await row.click();
    await page.click('#lib-load');
    await waitFor(
      async () => JSON.stringify(await pedalImage(sim, 'edit-buffer')) === JSON.stringify(file.image),
      GUARD_MS,
      'the library sound on the pedal',
    );
    await waitPageInStep(page, sim, GUARD_MS);
    assert.equal(await visibleText(page, 'page-notice-text'), null);

    // The player steps on another preset.
    assert.equal(await sim.control(`select ${changedTo}`), 'ok');
    await waitForNotice(page, /^The pedal changed preset, so your unsaved sound was dropped/, 'the drop said');
    assert.equal(await visibleText(page, 'page-notice-text'), DROPPED);
    await waitForSoundOf(page, sim, changedTo);
    const stored = await pedalImage(sim, `slot ${changedTo}`);
    assert.deepEqual(await pedalImage(sim, 'edit-buffer'), stored);

    // Nothing is left to undo: the pedal keeps the player's preset.
    await page.click('#nav-edit');
    await page.screenshot({ path: path.join(artefactDir, 'library-kept-sound-dropped.png') });
    const writes = await pedalRequests(sim, 'EDIT_BUFFER_WRITE');
    const nothingToUndo = async () => (await logText(page)).split('UNDO: 履歴なし').length - 1;
    const before = await nothingToUndo();
    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.press('Control+Z');
    await waitFor(async () => (await nothingToUndo()) > before, GUARD_MS, 'the undo to find nothing');
    assert.equal(await pedalRequests(sim, 'EDIT_BUFFER_WRITE'), writes);
    assert.deepEqual(await pedalImage(sim, 'edit-buffer'), stored);
    assert.equal(await visibleText(page, 'page-notice-text'), DROPPED);
  });
});
