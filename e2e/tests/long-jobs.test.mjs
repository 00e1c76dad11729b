// Long jobs against a pedal that holds a write: Disconnect ends the link after the
// write on the wire and nothing queued behind it reaches the pedal; Cancel stops
// Restore ALL after the slot on the wire; the window's close asks while a job runs.
// What reached the pedal is counted by the simulator itself.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import {
  artefactDir,
  click,
  pedalProgramForSuite,
  textOf,
  visibleText,
  waitFor,
  waitForConnState,
  waitForText,
  pedalRequests,
  READY,
  startDisplay,
  startHeldRestore,
  startWithPedal,
  writeBackup,
  writesReceived,
} from '../support/index.mjs';

const GUARD_MS = 60_000;

describe('long jobs and the link', () => {
  const pedal = pedalProgramForSuite({
    beforeStart: writeBackup,
    ready: 'sound read',
  });

  it('Cancel stops Restore ALL after the slot on the wire and reports it', async () => {
    const { page, sim } = pedal;
    const reached = await startHeldRestore(pedal);
    await click(page, 'restore-cancel');
    assert.equal(await sim.control('release PRESET_WRITE'), 'ok');
    // The slot on the wire counts as restored when its answer came within its time-out.
    await waitForText(page, 'restore-status', /^Stopped: (1 restored|0 restored, 1 failed)$/, GUARD_MS);
    assert.equal(await textOf(page, 'restore-cancel'), 'Close');
    await page.screenshot({ path: path.join(artefactDir, 'restore-all-stopped.png') });
    assert.equal(await writesReceived(sim), reached);
    await click(page, 'restore-cancel');
    assert.equal(await page.evaluate(() => document.getElementById('restore-modal').hidden), true);
  });

  it('the window’s close asks while Restore ALL runs, and not once it has ended', async () => {
    const { page, sim } = pedal;
    await startHeldRestore(pedal);
    const closeNow = () => page.evaluate(() => window.__VESPARO_BRIDGE__.closeRequested());
    assert.equal(await closeNow(), false);
    assert.match(await visibleText(page, 'confirm-msg'), /^Restore ALL is still running; .* Close the window anyway\?$/);
    await page.screenshot({ path: path.join(artefactDir, 'close-question.png') });
    await click(page, 'confirm-cancel');
    await click(page, 'restore-cancel');
    assert.equal(await sim.control('release PRESET_WRITE'), 'ok');
    await waitForText(page, 'restore-status', /^Stopped: /, GUARD_MS);
    assert.equal(await closeNow(), true);
    assert.equal(await page.evaluate(() => document.getElementById('confirm-modal').hidden), true);
  });

  it('Disconnect goes ahead of the reads Backup ALL keeps queued: none of them reaches the pedal', async () => {
    const { page, sim } = pedal;
    await click(page, 'nav-library');
    assert.equal(await sim.control('hold PRESET_READ'), 'ok');
    const readsBefore = await pedalRequests(sim, 'PRESET_READ');
    await click(page, 'backup-all');
    await waitFor(
      async () => (await pedalRequests(sim, 'PRESET_READ')) === readsBefore + 1,
      GUARD_MS,
      'the first read on the wire',
    );
    await click(page, 'hid-disconnect');
    await waitForConnState(page, 'disconnected', GUARD_MS);
    await waitForText(page, 'backup-status', /^failed: /, GUARD_MS);
    assert.equal(await pedalRequests(sim, 'PRESET_READ'), readsBefore + 1);
    assert.equal(await sim.control('release PRESET_READ'), 'ok');
    await click(page, 'hid-connect');
    await waitForConnState(page, 'connected', GUARD_MS);
    await waitFor(
      async () => !(await page.evaluate(() => document.getElementById('backup-all').disabled)),
      GUARD_MS,
      'the sound read again',
    );
  });

  it('Disconnect goes ahead of Restore ALL: the held write keeps its time-out, nothing after it reaches the pedal', async () => {
    const { page, sim } = pedal;
    const reached = await startHeldRestore(pedal);
    await click(page, 'hid-disconnect');
    // The write on the wire waits out its 3 s; then the link ends.
    await waitForConnState(page, 'disconnected', GUARD_MS);
    await waitFor(async () => (await sim.control('connections')) === 'ok 0', GUARD_MS, 'the pedal’s link closed');
    await waitForText(page, 'restore-status', /^Stopped: 0 restored, 1 failed$/, GUARD_MS);
    assert.equal(await writesReceived(sim), reached);
    assert.equal(await sim.control('release PRESET_WRITE'), 'ok');
  });
});

const TITLE = 'VESPARO Librarian';
// How long the shell waits for the page's answer before it closes anyway.
const SHELL_ANSWER_WAIT_MS = 3000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitForQuestion(page, job) {
  await waitFor(
    async () => new RegExp(`^${job} .* Close the window anyway\\?$`).test((await visibleText(page, 'confirm-msg')) ?? ''),
    GUARD_MS,
    `the question about ${job}`,
  );
}

async function waitForExit(app) {
  let timer;
  const ended = await Promise.race([app.exited, new Promise((resolve) => (timer = setTimeout(resolve, GUARD_MS, null)))]);
  clearTimeout(timer);
  assert.ok(ended, 'the program ended');
  assert.equal(ended.code, 0);
}

// The window manager's close, on a real X screen: the shell's own close goes to the page.
describe('the window manager’s close while a long job runs', () => {
  let display;
  before(async () => (display = await startDisplay()));
  after(async () => display?.stop());

  async function startOnDisplay() {
    const pedal = await startWithPedal({ beforeStart: writeBackup, env: display.env });
    await READY['sound read'](pedal.page).catch(async (error) => {
      await pedal.stop();
      throw error;
    });
    return pedal;
  }

  it('Restore ALL: asks, runs on after Cancel, and closes without a question once the job ended', async () => {
    const pedal = await startOnDisplay();
    const { page, sim, app } = pedal;
    try {
      await startHeldRestore(pedal);
      await display.closeWindow(TITLE);
      await waitForQuestion(page, 'Restore ALL is still running;');
      await click(page, 'confirm-cancel');
      const cancelledAt = Date.now();
      await click(page, 'restore-cancel');
      assert.equal(await sim.control('release PRESET_WRITE'), 'ok');
      await waitForText(page, 'restore-status', /^Stopped: /, GUARD_MS);
      // Past the shell's own wait for an answer, the program still runs.
      await sleep(Math.max(0, cancelledAt + SHELL_ANSWER_WAIT_MS + 500 - Date.now()));
      assert.equal(app.child.exitCode, null);
      assert.equal(await page.evaluate(() => document.getElementById('confirm-modal').hidden), true);

      await display.closeWindow(TITLE);
      await waitForExit(app);
    } finally {
      await pedal.stop();
    }
  });

  it('Backup ALL: “Close anyway” ends the program', async () => {
    const pedal = await startOnDisplay();
    const { page, sim, app } = pedal;
    try {
      await click(page, 'nav-library');
      assert.equal(await sim.control('hold PRESET_READ'), 'ok');
      const readsBefore = await pedalRequests(sim, 'PRESET_READ');
      await click(page, 'backup-all');
      await waitFor(async () => (await pedalRequests(sim, 'PRESET_READ')) > readsBefore, GUARD_MS, 'a read on the wire');
      await display.closeWindow(TITLE);
      await waitForQuestion(page, 'Backup all slots is still running;');
      assert.equal(app.child.exitCode, null);
      // Clicked after the call returns: the page goes with the program.
      await page.evaluate(() => setTimeout(() => document.getElementById('confirm-ok').click()));
      await waitForExit(app);
    } finally {
      await pedal.stop();
    }
  });
});
