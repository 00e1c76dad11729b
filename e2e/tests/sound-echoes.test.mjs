// Quick drags of one knob against a pedal at USB pace: the pedal echoes each
// value it set, and the echo of an older value arrives after a newer one went
// out. The knob must stay on what the user set, which is what the pedal holds,
// and Overwrite must store that. The pedal's side is read from the simulator.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { cell, pedalImage, pedalParam, pedalProgramForSuite, pedalRequests, waitFor, waitPageInStep } from '../support/index.mjs';

// Generous guards, never measures.
const GUARD_MS = 30_000;
const FREQ = 17;
const SLOT = 5;
// One drag: 15 moves of 4 px up, about three values each of the 160 px sweep.
const MOVES = 15;
const MOVE_PX = 4;
const DRAGS = 20;

const shownValue = (page) => cell(page, FREQ).locator('input[type=range]').inputValue().then(Number);
const linkIdle = (page) =>
  page.evaluate(() => {
    const { liveLink } = window.__VESPARO_EDITOR__;
    return !liveLink.paramSendBusy && liveLink.pendingParams.size === 0;
  });

// Notes, for each of the knob's reports from the pedal, how many requests the page
// had sent by the time it arrived; the page's own listener has handled it by then.
function recordEchoes(page) {
  return page.evaluate((id) => {
    const { liveLink } = window.__VESPARO_EDITOR__;
    if (!window.__echoes) {
      void window.__VESPARO_BRIDGE__.listen('hid://notify-param', (event) => {
        for (const entry of event.payload) {
          if (entry.id === id) window.__echoes.seen.push({ value: entry.value, sentBy: liveLink.stats.requestsSent });
        }
      });
    }
    window.__echoes = { base: liveLink.stats.requestsSent, seen: [] };
  }, FREQ);
}

/** True when the echo of the last but one request came after the last had gone out. */
const lastEchoesOverlapped = (page) =>
  page.evaluate(() => {
    const { base, seen } = window.__echoes;
    return seen.length >= 2 && seen.at(-2).sentBy - base >= seen.length;
  });

// The moves go to the window back to back, each sent before the last is handled,
// as fast as a hand on a mouse gives them.
async function quickDrag(page) {
  const box = await cell(page, FREQ).locator('canvas.knob').boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  const input = await page.context().newCDPSession(page);
  const mouse = (type, up, extra) => input.send('Input.dispatchMouseEvent', { type, x, y: y - up, ...extra });
  await mouse('mouseMoved', 0, {});
  await mouse('mousePressed', 0, { button: 'left', buttons: 1, clickCount: 1 });
  await Promise.all(
    Array.from({ length: MOVES }, (_, n) => mouse('mouseMoved', (n + 1) * MOVE_PX, { button: 'left', buttons: 1 })),
  );
  await mouse('mouseReleased', MOVES * MOVE_PX, { button: 'left', clickCount: 1 });
  await input.detach();
}

describe('the pedal’s echoes of a knob turned quickly', () => {
  const pedal = pedalProgramForSuite({ pace: true, ready: 'editor online' });

  it('leave the knob on what the pedal holds, and Overwrite stores what the knob shows', async () => {
    const { page, sim } = pedal;
    assert.equal(await sim.control(`select ${SLOT} 2`), 'ok');
    await waitFor(async () => (await page.textContent('#hdr-slot')) === '005', GUARD_MS, 'the header on slot 005');
    await waitPageInStep(page, sim, GUARD_MS);

    // The knob can only show an older value when the echo of the value sent before the
    // last comes after the last went out; a drag that ends otherwise proves nothing, so
    // another is made.
    let overlapped = false;
    for (let drag = 0; drag < DRAGS && !overlapped; drag++) {
      assert.equal(await sim.control(`knob ${FREQ} 30`), 'ok');
      await waitFor(async () => (await shownValue(page)) === 30, GUARD_MS, 'FREQ at 30');
      await recordEchoes(page);
      const sentBefore = await pedalRequests(sim, 'PARAM_SET');
      await quickDrag(page);
      await waitFor(() => linkIdle(page), GUARD_MS, 'the last value sent');
      const sent = (await pedalRequests(sim, 'PARAM_SET')) - sentBefore;
      await waitFor(
        () => page.evaluate((n) => window.__echoes.seen.length >= n, sent),
        GUARD_MS,
        `the echoes of ${sent} requests`,
      );
      overlapped = await lastEchoesOverlapped(page);

      const held = await pedalParam(sim, FREQ);
      assert.equal(await shownValue(page), held, 'the knob shows what the pedal holds');
      assert.equal(await cell(page, FREQ).locator('.cell-value').textContent(), String(held));
      assert.deepEqual(
        await page.evaluate(() => [...window.__VESPARO_EDITOR__.editState.editBuffer]),
        await pedalImage(sim, 'edit-buffer'),
        'the page’s copy is the pedal’s sound',
      );
    }
    assert.ok(overlapped, `no drag of ${DRAGS} ended with an echo behind the last value`);

    const shown = await shownValue(page);
    await page.locator('#hdr-save').click();
    await page.locator('#confirm-modal').waitFor({ state: 'visible', timeout: GUARD_MS });
    await page.locator('#confirm-ok').click();
    await waitFor(async () => (await pedalImage(sim, `slot ${SLOT}`))[FREQ] === shown, GUARD_MS, 'the slot to hold the knob');
    assert.deepEqual(await pedalImage(sim, `slot ${SLOT}`), await pedalImage(sim, 'edit-buffer'));
  });
});
