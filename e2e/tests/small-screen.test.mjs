// A new user's walk on a 1366×768 screen against the simulated pedal: the
// window fits the screen, the dialogs' lists can be picked from with the mouse,
// what a button will do reads whole, a write the pedal never confirms says so
// in visible text, and a backup's empty slots stay empty through a restore.
// What the pedal holds is read from the simulator's control socket.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';
import {
  artefactDir,
  invokeInPage,
  libraryIn,
  waitFor,
  pedalProgramForSuite,
  textOf,
  visibleText,
  waitForText,
} from '../support/index.mjs';

// Generous guards, never measures.
const GUARD_MS = 60_000;
const SCREEN = { width: 1366, height: 768 };

/** True when the element shows all of its text: nothing cut at its right or bottom. */
function showsWhole(page, id) {
  return page.evaluate((id) => {
    const el = document.getElementById(id);
    return el.scrollWidth <= el.clientWidth && el.scrollHeight <= el.clientHeight;
  }, id);
}

/** Clicks the middle of the nth row of a list with the mouse, as a user does. */
async function clickRow(page, selector, n) {
  const box = await page.evaluate(
    ([selector, n]) => {
      const row = document.querySelectorAll(selector)[n];
      row.scrollIntoView({ block: 'center' });
      const r = row.getBoundingClientRect();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
    },
    [selector, n],
  );
  await page.mouse.click(box.x, box.y);
}

describe('on a 1366×768 screen', () => {
  const pedal = pedalProgramForSuite({ screen: SCREEN, ready: 'sound read' });

  it('opens the window inside the screen', async () => {
    const size = await pedal.page.evaluate(() => ({ width: window.innerWidth, height: window.innerHeight }));
    assert.ok(size.width <= SCREEN.width && size.height <= SCREEN.height, JSON.stringify(size));
    // The configured minimum still fits, so the window keeps at least that much.
    assert.ok(size.width >= 1140 && size.height >= 700, JSON.stringify(size));
    await pedal.page.screenshot({ path: path.join(artefactDir, 'small-screen-window.png') });
  });

  it('says in the notice line that a save the pedal never answered is not confirmed', async () => {
    const { page, sim } = pedal;
    const before = await sim.control('slot 50');
    assert.equal(await sim.control('silent PRESET_WRITE'), 'ok');
    try {
      await page.click('#hdr-saveas');
      await waitForText(page, 'saveas-status', /^Click a row to select$/);
      await clickRow(page, '#saveas-list tr', 50);
      assert.equal(await textOf(page, 'saveas-confirm-label'), 'Overwrite slot 50 “Preset 050”:');
      assert.equal(await showsWhole(page, 'saveas-confirm-label'), true, 'the footer text is cut');
      await page.screenshot({ path: path.join(artefactDir, 'small-screen-save-as.png') });
      await page.click('#saveas-write');
      await waitFor(async () => (await visibleText(page, 'page-notice-text')) !== null, GUARD_MS, 'the notice line');
      assert.match(
        await visibleText(page, 'page-notice-text'),
        /^Save to slot 50 not confirmed by the pedal: no response to request 0x\w\w \(SEQ \d+\) within /,
      );
      assert.equal(await showsWhole(page, 'page-notice-text'), true);
      await page.screenshot({ path: path.join(artefactDir, 'small-screen-save-not-confirmed.png') });
    } finally {
      assert.equal(await sim.control('clear PRESET_WRITE'), 'ok');
    }
    assert.equal(await sim.control('slot 50'), before);
    // The next save that lands takes the notice away.
    await page.click('#hdr-saveas');
    await waitForText(page, 'saveas-status', /^Click a row to select$/);
    await clickRow(page, '#saveas-list tr', 50);
    await page.click('#saveas-write');
    await waitFor(async () => (await visibleText(page, 'page-notice-text')) === null, GUARD_MS, 'the notice gone');
    assert.notEqual(await sim.control('slot 50'), before);
  });

  let backupDir;

  it('backs up the empty slots as the pedal reads them', async () => {
    const { page, sim, home } = pedal;
    assert.equal(await sim.control('slot 120'), 'ok empty');
    await page.click('#nav-library');
    await page.click('#backup-all');
    await waitForText(page, 'backup-status', /^OK → \d{8}_\d{6}$/);
    const stamp = (await textOf(page, 'backup-status')).slice('OK → '.length);
    backupDir = path.join(libraryIn(home), 'backups', stamp);
    const manifest = JSON.parse(await readFile(path.join(backupDir, 'manifest.json'), 'utf8'));
    const empty = await readFile(path.join(backupDir, manifest.slots[120].file));
    assert.ok(empty.every((b) => b === 0));
    await waitFor(async () => (await textOf(page, 'backup-list')).includes(stamp), GUARD_MS, 'the backup listed');
  });

  it('picks one slot of a backup with the mouse from a list with room for it', async () => {
    const { page } = pedal;
    await page.click('#backup-list .lib-load');
    await waitForText(page, 'restore-status', /^Pick a slot to restore/);
    const listHeight = await page.evaluate(() => document.querySelector('#restore-modal .modal-list').clientHeight);
    assert.ok(listHeight > 300, `the list is ${listHeight} px high`);
    await clickRow(page, '#restore-list tr', 3);
    assert.equal(await textOf(page, 'restore-confirm-label'), 'Restore to slot 3 “Preset 003”:');
    await page.screenshot({ path: path.join(artefactDir, 'small-screen-restore-pick.png') });
    await page.click('#restore-write');
    await waitForText(page, 'restore-status', /^Restored slot 3 “Preset 003”$/);
    await page.click('#restore-cancel');
  });

  it('restores ALL without turning the backup’s empty slots into presets of zeros', async () => {
    const { page, sim } = pedal;
    // Slot 121, empty in the backup, holds a sound by now: it is left as it is.
    const sound = await page.evaluate(() => window.__VESPARO_EDITOR__.editState.editBuffer.slice());
    const written = await invokeInPage(page, 'preset_write', { slot: 121, vps: sound });
    assert.ok(written.ok, JSON.stringify(written));
    await page.click('#backup-list .lib-load');
    await waitForText(page, 'restore-status', /^Pick a slot to restore/);
    assert.equal(await page.evaluate(() => document.querySelectorAll('#restore-list tr')[120].textContent), '120(empty)');
    await page.click('#restore-all');
    await page.click('#restore-all');
    await waitForText(page, 'restore-status', /^Done: 120 restored, 8 empty in the backup, left as they are$/);
    for (const n of [120, 122, 127]) assert.equal(await sim.control(`slot ${n}`), 'ok empty', `slot ${n}`);
    assert.equal(await sim.control('slot 121'), `ok ${Buffer.from(sound).toString('hex')}`);
    await page.click('#restore-cancel');
  });

  it('shows the whole connection text when the pedal goes away', async () => {
    const { page, sim } = pedal;
    assert.equal(await sim.control('unplug'), 'ok');
    await waitForText(page, 'conn-state', /^disconnected \(device closed\)$/);
    assert.equal(await showsWhole(page, 'conn-state'), true, 'the connection text is cut');
    await page.screenshot({ path: path.join(artefactDir, 'small-screen-device-closed.png') });
    assert.equal(await sim.control('plug'), 'ok');
  });
});
