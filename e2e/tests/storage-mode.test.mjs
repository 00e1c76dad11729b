// Storage mode in the real window against the simulated pedal: entering it from
// the page, the manager on the pedal's drive, the drive ejected outside the
// program, Done, and a pedal that is already a drive when the program starts.
// The pedal's mode is read from the simulator's control socket.
import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, it } from 'node:test';
import {
  artefactDir,
  waitFor,
  pedalProgramForSuite,
  startWithPedal,
  click,
  hiddenOf,
  textOf,
  visibleText,
  waitForConnState,
} from '../support/index.mjs';

// Generous guards, never measures.
const GUARD_MS = 30_000;

const view = (page) => page.evaluate(() => localStorage.getItem('ui.view'));

async function waitForMode(sim, mode) {
  await waitFor(async () => (await sim.control('mode')) === `ok ${mode}`, GUARD_MS, `pedal in ${mode} mode`);
}

// The header enables "Enter storage mode" while the editor holds an edit buffer;
// the test presses it once the pedal is connected and synchronised.
async function enterStorageMode(page, button) {
  await waitFor(() => page.evaluate((id) => !document.getElementById(id).disabled, button), GUARD_MS, `${button} enabled`);
  await page.evaluate((id) => document.getElementById(id).click(), button);
}

async function managerOpenOn(page, mount) {
  return page.evaluate(
    (mount) =>
      !document.getElementById('storage-band').hidden &&
      document.getElementById('storage-idle').hidden &&
      !document.getElementById('fw-band').hidden &&
      document.getElementById('fw-idle').hidden &&
      document.getElementById('editor').classList.contains('storage') &&
      document.getElementById('storage-mount').textContent === mount,
    mount,
  );
}

describe('storage mode with a connected pedal', () => {
  const pedal = pedalProgramForSuite({ ready: 'connected' });

  it('"Enter storage mode" switches the pedal and opens the manager on its drive', async () => {
    const { page, sim } = pedal;
    const mount = path.join(sim.dir, 'drive');
    await click(page, 'nav-storage');
    await enterStorageMode(page, 'hid-storage');
    await waitForMode(sim, 'storage');
    await waitFor(() => managerOpenOn(page, mount), GUARD_MS, 'the storage manager');
    await waitFor(async () => await hiddenOf(page, 'busy-overlay'), GUARD_MS, 'the busy overlay to close');
    assert.equal(await textOf(page, 'conn-state'), `storage mode (${mount})`);
    const log = await textOf(page, 'event-log');
    assert.match(log, /MODE_SWITCH → ストレージモードへ。マウントを待ってマネージャを開く/);
    assert.ok(log.includes(`STORAGE: ${mount} をマウント検出 → マネージャを開く`), log);
    await page.screenshot({ path: path.join(artefactDir, 'storage-manager.png') });

    // On EDIT the note floats over the editor in place of the offline note.
    await click(page, 'nav-edit');
    const shown = (id) => page.evaluate((id) => getComputedStyle(document.getElementById(id)).display !== 'none', id);
    assert.equal(await shown('editor-storage-note'), true);
    assert.equal(await shown('editor-offline-note'), false);
    await page.screenshot({ path: path.join(artefactDir, 'storage-edit-note.png') });
  });

  it('a drive ejected outside the program closes the manager and connects again', async () => {
    const { page, sim } = pedal;
    await click(page, 'nav-storage');
    assert.equal(await sim.control('eject'), 'ok');
    await waitForConnState(page, 'connected');
    assert.equal(await hiddenOf(page, 'storage-band'), true);
    assert.equal(await hiddenOf(page, 'storage-idle'), false);
    assert.equal(await view(page), 'edit');
    assert.match(await textOf(page, 'event-log'), /STORAGE: ボリュームが外された\(外部 eject\)→ HID 再接続/);
  });

  it('"Done — eject & connect" ejects the drive and the page is connected again', async () => {
    const { page, sim } = pedal;
    const mount = path.join(sim.dir, 'drive');
    await click(page, 'nav-firmware');
    await enterStorageMode(page, 'hid-storage-fw');
    await waitForMode(sim, 'storage');
    await waitFor(() => managerOpenOn(page, mount), GUARD_MS, 'the storage manager');
    assert.equal(await view(page), 'firmware');

    await click(page, 'nav-storage');
    await click(page, 'storage-done');
    await waitForMode(sim, 'hid');
    await waitForConnState(page, 'connected');
    await waitFor(async () => await hiddenOf(page, 'busy-overlay'), GUARD_MS, 'the busy overlay to close');
    assert.equal(await hiddenOf(page, 'storage-band'), true);
    assert.equal(await hiddenOf(page, 'fw-band'), true);
    assert.equal(await view(page), 'edit');
    await page.screenshot({ path: path.join(artefactDir, 'storage-done-connected.png') });
  });

  it('asks before "Enter storage mode" drops unsaved edits, and switches only when told', async () => {
    const { page, sim } = pedal;
    await waitFor(() => page.evaluate(() => !document.getElementById('hdr-name').disabled), GUARD_MS, 'the name field');
    await page.click('#hdr-name');
    await page.keyboard.type('X');
    await page.locator('#hdr-dirty').waitFor({ state: 'visible', timeout: GUARD_MS });
    const switches = async () => Number(/^ok (\d+)$/.exec(await sim.control('requests MODE_SWITCH'))[1]);
    const before = await switches();

    await page.click('#nav-storage');
    await page.click('#hid-storage');
    await page.locator('#confirm-modal').waitFor({ state: 'visible', timeout: GUARD_MS });
    assert.match(
      await page.locator('#confirm-msg').textContent(),
      /^You have unsaved edits\. Switch to storage mode\? The pedal drops them when it becomes a drive\./,
    );
    await page.screenshot({ path: path.join(artefactDir, 'storage-unsaved-question.png') });
    await page.click('#confirm-cancel');
    assert.equal(await switches(), before);
    assert.equal(await sim.control('mode'), 'ok hid');
    await page.click('#nav-edit'); // the edits are still there
    assert.equal(await page.locator('#hdr-dirty').isVisible(), true);

    await page.click('#nav-storage');
    await page.click('#hid-storage');
    await page.locator('#confirm-modal button', { hasText: 'Discard & Switch' }).click();
    await waitForMode(sim, 'storage');
  });
});

describe('a pedal that is a drive when the program starts', () => {
  it('is ejected and connected by itself on EDIT', async () => {
    const pedal = await startWithPedal({
      storage: true,
      beforeStart: async (sim) => assert.equal(await sim.control('mode'), 'ok storage'),
    });
    const { sim, app } = pedal;
    try {
      await waitForConnState(app.page, 'connected');
      assert.equal(await sim.control('mode'), 'ok hid');
      const log = await textOf(app.page, 'event-log');
      assert.ok(
        log.includes(`STORAGE: ${path.join(sim.dir, 'drive')} をマウント検出(EDIT ページ)→ 自動で eject → HID 接続`),
        log,
      );
      assert.equal(await hiddenOf(app.page, 'storage-band'), true);
    } finally {
      await pedal.stop();
    }
  });
});

// The drive watcher looks every two seconds; the switch's answer takes under one
// and the drive is there as soon as the pedal got it. The watcher opens the manager
// first when one of its looks falls inside that answer.
const WATCHER_LOOKS_MS = 2000;
const LOOK_AFTER_CLICK_MS = 600;
const ATTEMPTS = 6;

/** Which of the two opened the manager on the last switch, from the order of their log lines. */
async function openedFirst(page) {
  const log = await textOf(page, 'event-log');
  const switched = log.indexOf('MODE_SWITCH → ストレージモードへ');
  const opened = log.indexOf('をマウント検出 → マネージャを開く');
  // The newest line comes first; the switch's line follows its answer.
  return switched < opened ? 'watcher' : 'switch';
}

describe('the state line when the drive watcher opened the manager before the switch was answered', () => {
  const pedal = pedalProgramForSuite({ ready: 'connected' });

  it('names the drive, not the switch, once the switch has ended', async () => {
    const { page, sim } = pedal;
    const mount = path.join(sim.dir, 'drive');
    // The time of the watcher's look that notices an eject outside the program.
    await page.evaluate(() => {
      const log = document.getElementById('event-log');
      let last = null;
      new MutationObserver(() => {
        const line = log.textContent.split('\n').find((text) => text.includes('ボリュームが外された')) ?? null;
        if (line !== last) window.__lookedAt = performance.now();
        last = line;
      }).observe(log, { childList: true, characterData: true, subtree: true });
    });
    let first = null;
    for (let attempt = 0; attempt < ATTEMPTS && first !== 'watcher'; attempt++) {
      if (attempt > 0) {
        assert.equal(await sim.control('eject'), 'ok');
        await waitForConnState(page, 'connected', GUARD_MS);
      }
      await click(page, 'nav-storage');
      await waitFor(() => page.evaluate(() => !document.getElementById('hid-storage').disabled), GUARD_MS, 'the sound read');
      // The click goes out just before the watcher's next look.
      await page.evaluate(
        ([every, lead]) => {
          const now = performance.now();
          const at = window.__lookedAt;
          const wait = at === undefined ? 0 : (((at - lead - now) % every) + every) % every;
          setTimeout(() => document.getElementById('hid-storage').click(), wait);
        },
        [WATCHER_LOOKS_MS, LOOK_AFTER_CLICK_MS],
      );
      await waitForMode(sim, 'storage');
      await waitFor(() => managerOpenOn(page, mount), GUARD_MS, 'the storage manager');
      await waitFor(async () => await hiddenOf(page, 'busy-overlay'), GUARD_MS, 'the switch to end');
      first = await openedFirst(page);
    }
    assert.equal(first, 'watcher', `the switch's own wait opened the manager in all ${ATTEMPTS} attempts`);
    assert.equal(await visibleText(page, 'conn-state'), `storage mode (${mount})`);
    assert.equal(await sim.control('mode'), 'ok storage');
  });
});
