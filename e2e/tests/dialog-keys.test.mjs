// An open dialog owns the keyboard: with each dialog of the page open, Tab, Shift+Tab
// and the arrow keys stay inside it and nothing reaches the pedal (counted by the
// simulator), and Escape does what the dialog's Cancel does. The close question also
// stands above the busy box, where a pointer reaches it.
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';
import { libraryIn, pedalImage, pedalProgramForSuite, pedalRequests, waitFor, waitForText } from '../support/index.mjs';

// Generous guards, never measures.
const GUARD_MS = 60_000;
const BACKUP = '20260101_120000';
const WRITES = [
  'PRESET_WRITE',
  'PRESET_RECALL',
  'EDIT_BUFFER_WRITE',
  'BANK_ASSIGN_WRITE',
  'MODE_SWITCH',
  'ENGAGE_CTRL',
  'PARAM_SET',
  'REBOOT',
];
// Enough Tabs to walk the whole page behind the dialog, each followed by the keys a
// focused selector, slider or list would take.
const KEYS = Array.from({ length: 40 }, (_, n) => [
  'Tab',
  n % 2 ? 'ArrowUp' : 'ArrowDown',
  'Shift+Tab',
  'ArrowRight',
  'Tab',
]).flat();

async function writesSoFar(sim, types = WRITES) {
  let sum = 0;
  for (const type of types) sum += await pedalRequests(sim, type);
  return sum;
}

const shown = (page, id) => page.evaluate((id) => !document.getElementById(id).hidden, id);
const focusedDialog = (page) => page.evaluate(() => document.activeElement?.closest('.modal')?.id ?? null);

async function writeBackup(sim, home) {
  const image = await pedalImage(sim, 'edit-buffer');
  const dir = path.join(libraryIn(home), 'backups', BACKUP);
  await mkdir(dir, { recursive: true });
  const rows = Array.from({ length: 24 }, (_, slot) => ({
    slot,
    name: `R${slot}`,
    color: 0,
    file: `slot${String(slot).padStart(3, '0')}_R${slot}.vps`,
  }));
  for (const row of rows) await writeFile(path.join(dir, row.file), Buffer.from(image));
  await writeFile(path.join(dir, 'manifest.json'), JSON.stringify({ created_ms: 0, device: null, slots: rows }));
}

describe('keys with a dialog open', () => {
  const pedal = pedalProgramForSuite({ ready: 'sound read', beforeStart: writeBackup });

  // Presses every key with the dialog open, then Escape; the dialog is then closed.
  async function keysStayIn(dialog, open) {
    const { page, sim } = pedal;
    await open(page);
    await page.waitForFunction((id) => !document.getElementById(id).hidden, dialog, { timeout: GUARD_MS });
    const writes = await writesSoFar(sim);
    const sound = await sim.control('edit-buffer');
    for (const key of KEYS) await page.keyboard.press(key);
    assert.equal(await focusedDialog(page), dialog);
    assert.equal(await shown(page, dialog), true);
    await page.keyboard.press('Escape');
    await page.waitForFunction((id) => document.getElementById(id).hidden, dialog, { timeout: GUARD_MS });
    assert.equal(await writesSoFar(sim), writes);
    assert.equal(await sim.control('edit-buffer'), sound);
  }

  it('the confirmation dialog (Set Default): Escape sets nothing', async () => {
    await keysStayIn('confirm-modal', (page) => page.click('#hdr-setdef'));
  });

  it('Save As and its slot picker', async () => {
    await keysStayIn('saveas-modal', async (page) => {
      await page.click('#hdr-saveas');
      await waitForText(page, 'saveas-status', /^Click a row to select$/, GUARD_MS);
      await page.locator('#saveas-list tr').nth(20).click();
    });
  });

  it('the restore dialog', async () => {
    await keysStayIn('restore-modal', async (page) => {
      await page.click('#nav-library');
      await page.locator('#backup-list .lib-load').first().click();
      await waitForText(page, 'restore-status', /^Pick a slot to restore/, GUARD_MS);
      await page.locator('#restore-list tr').first().click();
    });
  });

  it('the close question while Restore ALL runs, above the busy box: Escape keeps the window and the job', async () => {
    const { page, sim } = pedal;
    await page.click('#nav-library');
    await page.locator('#backup-list .lib-load').first().click();
    await waitForText(page, 'restore-status', /^Pick a slot to restore/, GUARD_MS);
    assert.equal(await sim.control('hold PRESET_WRITE'), 'ok');
    try {
      const writes = await pedalRequests(sim, 'PRESET_WRITE');
      await page.click('#restore-all');
      await page.click('#restore-all');
      await waitFor(async () => (await pedalRequests(sim, 'PRESET_WRITE')) > writes, GUARD_MS, 'a write on the wire');
      const asked = async () => assert.equal(await page.evaluate(() => window.__VESPARO_BRIDGE__.closeRequested()), false);
      // The job's own slot writes go on; nothing else may reach the pedal.
      const others = WRITES.filter((type) => type !== 'PRESET_WRITE');
      const sound = await sim.control('edit-buffer');
      await asked();
      await page.waitForFunction(() => !document.getElementById('confirm-modal').hidden, null, { timeout: GUARD_MS });
      const before = await writesSoFar(sim, others);
      for (const key of KEYS.slice(0, 40)) await page.keyboard.press(key);
      assert.equal(await page.evaluate(() => document.activeElement?.closest('.modal')?.id ?? null), 'confirm-modal');
      assert.equal(await writesSoFar(sim, others), before);
      assert.equal(await sim.control('edit-buffer'), sound);
      // The busy box as a drive write shows it: the question asked then is above it.
      await page.evaluate(() => (document.getElementById('busy-overlay').hidden = false));
      // What a pointer at the middle of Cancel hits, measured and hit-tested in one step of the page.
      const hit = await page.evaluate(() => {
        const box = document.getElementById('confirm-cancel').getBoundingClientRect();
        return document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2)?.id;
      });
      await page.evaluate(() => (document.getElementById('busy-overlay').hidden = true));
      assert.equal(hit, 'confirm-cancel');
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => document.getElementById('confirm-modal').hidden, null, { timeout: GUARD_MS });
      assert.equal(await shown(page, 'restore-modal'), true);
      assert.match(await page.evaluate(() => document.getElementById('restore-status').textContent), /^restoring /);
      await page.click('#restore-cancel');
    } finally {
      assert.equal(await sim.control('release PRESET_WRITE'), 'ok');
    }
    await waitForText(page, 'restore-status', /^Stopped: /, GUARD_MS);
  });
});
