// The pedal on the page, in the real window against the simulated pedal: the
// connect at start-up, the live streams and their watchdog, the status byte,
// a pedal that vanishes and comes back, and Disconnect. What reached the pedal
// is read from the simulator's control socket.
import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, it } from 'node:test';
import { artefactDir, waitFor, pedalProgramForSuite, click, hiddenOf, textOf, waitForConnState } from '../support/index.mjs';

// Generous guards, never measures.
const GUARD_MS = 20_000;

const classesOf = (page, id) => page.evaluate((id) => [...document.getElementById(id).classList], id);

// "ok viz on 12 telemetry stalled 40" → { viz: {state, sent}, telemetry: {state, sent} }
async function streams(sim) {
  const answer = await sim.control('streams');
  const m = /^ok viz (\w+) (\d+) telemetry (\w+) (\d+)$/.exec(answer);
  assert.ok(m, `streams answered ${answer}`);
  return {
    viz: { state: m[1], sent: Number(m[2]) },
    telemetry: { state: m[3], sent: Number(m[4]) },
  };
}

function frameCounts(page) {
  return page.evaluate(() => ({
    viz: Number.parseInt(document.getElementById('viz-count').textContent, 10),
    telem: Number.parseInt(document.getElementById('telem-count').textContent.replace('telem: ', ''), 10),
  }));
}

// The state text turns "connected" before the connect has read the pedal's
// state; it ends by switching both streams on. A click meanwhile is ignored.
async function waitForWholeConnect(page, sim) {
  await waitForConnState(page, 'connected');
  await waitFor(
    async () => {
      const now = await streams(sim);
      return now.viz.state === 'on' && now.telemetry.state === 'on';
    },
    GUARD_MS,
    'both streams switched on',
  );
}

describe('the pedal on the page', () => {
  const pedal = pedalProgramForSuite();

  it('connects by itself at start-up and logs the device information', async () => {
    const { page } = pedal;
    await waitForConnState(page, 'connected');
    assert.deepEqual(await classesOf(page, 'conn-state'), ['on']);
    const log = await textOf(page, 'event-log');
    assert.match(log, /DEVICE_INFO {2}proto=v\d+ fw=\d+\.\d+\.\d+ flags=0x[0-9a-f]+ pid=0x572b/);
    assert.match(log, /CONNECT TIMING {2}total \d+\.\ds {2}同期 \d+\.\ds \(DEVICE_INFO 1 回\)/);
    assert.match(await page.evaluate(() => localStorage.getItem('hid.lastFw')), /^\d+\.\d+\.\d+$/);
    const shown = (id) => page.evaluate((id) => getComputedStyle(document.getElementById(id)).display !== 'none', id);
    assert.equal(await shown('hid-connect'), false);
    assert.equal(await shown('hid-disconnect'), true);
    await page.screenshot({ path: path.join(artefactDir, 'pedal-connected.png') });
  });

  it('counts both streams climbing in the developer drawer', async () => {
    const { page, sim } = pedal;
    await waitFor(async () => (await frameCounts(page)).telem > 0, GUARD_MS, 'telemetry frames');
    const first = await frameCounts(page);
    await waitFor(
      async () => {
        const now = await frameCounts(page);
        return now.viz > first.viz && now.telem > first.telem;
      },
      GUARD_MS,
      'both counts to climb',
    );
    assert.match(await textOf(page, 'viz-count'), /^\d+ \(type=\d+, engage=\d+, rms=\d+\)$/);
    const sent = await streams(sim);
    assert.equal(sent.viz.state, 'on');
    assert.equal(sent.telemetry.state, 'on');
  });

  it('follows the status byte: the BYPASS pill, and the sample-editing pause', async () => {
    const { page, sim } = pedal;
    assert.equal(await hiddenOf(page, 'bank-bypass'), true);
    assert.equal(await sim.control('state 0x84'), 'ok');
    await waitFor(async () => !(await hiddenOf(page, 'bank-bypass')), GUARD_MS, 'the BYPASS pill');
    assert.equal(await sim.control('state 0x81'), 'ok');
    await waitFor(async () => await hiddenOf(page, 'bank-bypass'), GUARD_MS, 'the pill to go');

    assert.equal(await sim.control('state 0x89'), 'ok');
    await waitFor(async () => (await classesOf(page, 'editor')).includes('sample'), GUARD_MS, 'sample mode');
    assert.equal(await sim.control('state 0x81'), 'ok');
    await waitFor(async () => !(await classesOf(page, 'editor')).includes('sample'), GUARD_MS, 'sample mode to end');
    assert.match(await textOf(page, 'event-log'), /本体サンプル編集モード終了\(退出の 0xC1 で再同期される\)/);
  });

  it('subscribes a stalled stream again through the watchdog', async () => {
    const { page, sim } = pedal;
    assert.equal(await sim.control('stall all'), 'ok');
    const stalled = await streams(sim);
    assert.equal(stalled.viz.state, 'stalled');
    // The watchdog allows 10 s of silence, then resubscribes at its next tick.
    await waitFor(
      async () => {
        const now = await streams(sim);
        return now.viz.state === 'on' && now.telemetry.state === 'on';
      },
      GUARD_MS,
      'both streams subscribed again',
    );
    const log = await textOf(page, 'event-log');
    assert.match(log, /viz ストリーム停滞を検出\(スリープ復帰\?\)→ 自動で再購読/);
    assert.match(log, /telemetry ストリーム停滞を検出\(スリープ復帰\?\)→ 自動で再購読/);
    const before = await frameCounts(page);
    await waitFor(async () => (await frameCounts(page)).viz > before.viz, GUARD_MS, 'frames again');
  });

  it('Disconnect stops both streams at the pedal', async () => {
    const { page, sim } = pedal;
    await click(page, 'hid-disconnect');
    await waitForConnState(page, 'disconnected');
    const stopped = await streams(sim);
    assert.equal(stopped.viz.state, 'off');
    assert.equal(stopped.telemetry.state, 'off');
    // Once the pedal is closed nothing more can reach it, so the streams read after that
    // are the last word.
    await waitFor(async () => (await sim.control('connections')) === 'ok 0', GUARD_MS, 'the pedal closed');
    assert.deepEqual(await streams(sim), stopped);
  });

  it('shows a pedal that vanishes as closed, and connects again once it is back', async () => {
    const { page, sim } = pedal;
    await click(page, 'hid-connect');
    await waitForWholeConnect(page, sim);
    await sim.control('unplug');
    await waitForConnState(page, 'disconnected (device closed)');
    assert.match(await textOf(page, 'event-log'), /ERROR {2}read failed: /);
    assert.equal(await sim.control('plug'), 'ok');
    await click(page, 'hid-connect');
    await waitForConnState(page, 'connected');
    const before = await frameCounts(page);
    await waitFor(async () => (await frameCounts(page)).telem > before.telem, GUARD_MS, 'frames after reconnecting');
  });

  it('connects a pedal that never answers DEVICE_INFO after six tries, and refuses a missing one with the notice', async () => {
    const { page, sim } = pedal;
    await click(page, 'hid-disconnect');
    await waitForConnState(page, 'disconnected');
    await page.evaluate(() => (document.getElementById('event-log').textContent = ''));
    assert.equal(await sim.control('silent DEVICE_INFO'), 'ok');
    await click(page, 'hid-connect');
    await waitFor(async () => /CONNECT TIMING/.test(await textOf(page, 'event-log')), GUARD_MS, 'the timing line');
    const log = await textOf(page, 'event-log');
    assert.equal(log.match(/device_info failed: no response to request 0x02/g)?.length, 6);
    assert.match(log, /\(DEVICE_INFO 6 回\)/);
    assert.equal(await textOf(page, 'conn-state'), 'connected');
    await sim.control('clear');
    await waitForWholeConnect(page, sim);

    await click(page, 'hid-disconnect');
    await waitForConnState(page, 'disconnected');
    await sim.control('unplug');
    await click(page, 'hid-connect');
    await waitForConnState(page, 'connect failed');
    assert.equal(await hiddenOf(page, 'confirm-modal'), false);
    assert.match(await textOf(page, 'confirm-msg'), /^Couldn't connect to VESPARO\.\nfailed to open device: /);
    assert.equal(await textOf(page, 'confirm-alt'), 'Firmware update page');
    await page.screenshot({ path: path.join(artefactDir, 'pedal-connect-failed.png') });
    await click(page, 'confirm-ok');
    await sim.control('plug');
    await click(page, 'hid-connect');
    await waitForConnState(page, 'connected');
  });
});
