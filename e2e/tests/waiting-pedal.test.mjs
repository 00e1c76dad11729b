// The window while the pedal keeps a request waiting: the page's other calls
// and the user's clicks are answered meanwhile, an unplug ends the waiting
// request and those queued behind it at once, and a superseded picker listing
// leaves nothing of itself in the newer one. What the pedal did is read from
// the simulator's control socket.
import assert from 'node:assert/strict';
import { before, describe, it } from 'node:test';
import { waitFor, pedalProgramForSuite, pedalRequests } from '../support/index.mjs';

// Generous guards, never measures.
const GUARD_MS = 20_000;

const connState = (page) => page.evaluate(() => document.getElementById('conn-state').textContent);

// Runs inside the page: starts calls one after another without waiting, and
// keeps each one's answer as it comes.
function startCalls(calls) {
  window.__answers = calls.map(() => null);
  calls.forEach(([command, args], i) => {
    window.__VESPARO_BRIDGE__.invoke(command, args).then(
      (value) => (window.__answers[i] = { ok: value }),
      (error) => (window.__answers[i] = { err: String(error) }),
    );
  });
}
const answers = (page) => page.evaluate(() => window.__answers);

async function waitForWholeConnect(page, sim) {
  await waitFor(async () => (await connState(page)) === 'connected', GUARD_MS, 'the connect');
  await page.waitForFunction(() => document.getElementById('slots-status').textContent === '128 slots', null, {
    timeout: GUARD_MS,
  });
  await waitFor(async () => /viz on .* telemetry on/.test(await sim.control('streams')), GUARD_MS, 'both streams on');
}

describe('while the pedal keeps a request waiting', () => {
  const pedal = pedalProgramForSuite();
  let image;

  before(async () => {
    await waitForWholeConnect(pedal.page, pedal.sim);
    image = (await pedal.page.evaluate(() => window.__VESPARO_BRIDGE__.invoke('preset_read', { slot: 100 }))).vps;
  });

  it('answers a call of the page and a click on a tab before the pedal answers', async () => {
    const { page, sim } = pedal;
    assert.equal(await sim.control('hold PRESET_WRITE'), 'ok');
    const writes = await pedalRequests(sim, 'PRESET_WRITE');
    await page.evaluate(startCalls, [['preset_write', { slot: 100, vps: image }]]);
    await waitFor(async () => (await pedalRequests(sim, 'PRESET_WRITE')) > writes, GUARD_MS, 'the write on the wire');
    const version = await page.evaluate(() => window.__VESPARO_BRIDGE__.invoke('plugin:app|version'));
    assert.match(version, /^\d+\.\d+\.\d+/);
    await page.click('#nav-library');
    await page.waitForFunction(() => !document.getElementById('page-library').hidden, null, { timeout: GUARD_MS });
    await page.click('#nav-edit');
    await page.waitForFunction(() => !document.getElementById('editor').hidden, null, { timeout: GUARD_MS });
    assert.deepEqual(await answers(page), [null], 'the write still waits for the pedal');
    assert.equal(await sim.control('release PRESET_WRITE'), 'ok');
    await waitFor(async () => (await answers(page))[0] !== null, GUARD_MS, 'the write answered');
    assert.deepEqual(await answers(page), [{ ok: null }]);
  });

  it('ends the waiting write and every call queued behind it at once when the pedal is unplugged', async () => {
    const { page, sim } = pedal;
    assert.equal(await sim.control('hold PRESET_WRITE'), 'ok');
    const writes = await pedalRequests(sim, 'PRESET_WRITE');
    await page.evaluate(startCalls, [
      ['preset_write', { slot: 100, vps: image }],
      ['preset_read', { slot: 1 }],
      ['device_info', {}],
    ]);
    await waitFor(async () => (await pedalRequests(sim, 'PRESET_WRITE')) > writes, GUARD_MS, 'the write on the wire');
    assert.equal(await sim.control('unplug'), 'ok');
    await waitFor(async () => (await answers(page)).every((a) => a !== null), GUARD_MS, 'every call answered');
    // The link's own text, not the write's time-out; the write had gone out, so it reads as unanswered.
    const [write, ...behind] = await answers(page);
    assert.match(write.err, /^no response to request 0x12 \(SEQ \d+\): I\/O thread is gone$/);
    assert.deepEqual(behind, [{ err: 'I/O thread is gone' }, { err: 'I/O thread is gone' }]);
    await waitFor(async () => /^disconnected/.test(await connState(page)), GUARD_MS, 'the page disconnected');
    assert.equal(await sim.control('clear'), 'ok');
    assert.equal(await sim.control('plug'), 'ok');
    await page.evaluate(() => document.getElementById('hid-connect').click());
    await waitForWholeConnect(page, sim);
  });

  it('a picker listing superseded by a second opening shows only the second opening’s rows', async () => {
    const { page, sim } = pedal;
    assert.equal(await sim.control('hold PRESET_META_READ'), 'ok');
    const reads = await pedalRequests(sim, 'PRESET_META_READ');
    await page.evaluate(() => {
      window.__first = window.__VESPARO_BANKS__.openSaveAs();
    });
    await waitFor(async () => (await pedalRequests(sim, 'PRESET_META_READ')) > reads, GUARD_MS, 'the first listing waiting');
    await page.evaluate(() => {
      window.__second = window.__VESPARO_BANKS__.openSaveAs();
    });
    assert.equal(await sim.control('release PRESET_META_READ'), 'ok');
    await page.evaluate(() => Promise.all([window.__first, window.__second]));
    // A row of the first opening would stand twice or out of order.
    const rows = await page.evaluate(() => [...document.querySelectorAll('#saveas-list tr')].map((r) => r.cells[0].textContent));
    assert.deepEqual(
      rows,
      Array.from({ length: 128 }, (_, n) => String(n).padStart(3, '0')),
    );
    assert.equal(await page.evaluate(() => document.getElementById('saveas-status').textContent), 'Click a row to select');
    await page.click('#saveas-cancel');
  });
});
