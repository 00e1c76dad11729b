import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { connectedPedalBridge, fail, loadRoom, ok, type Room, type ScriptedBridge } from './pedalFixture';
import { el, fakeClock, logLinesOldestFirst } from '../support';

let room: Room;
let bridge: ScriptedBridge;

beforeEach(async () => {
  fakeClock();
  room = await loadRoom();
  bridge = connectedPedalBridge().install();
});

afterEach(() => {
  room.streams.stopStreamWatchdog();
  vi.useRealTimers();
  delete window.__VESPARO_BRIDGE__;
});

const frame = { viz_type: 0, engage_level: 0, color: 0, rms: 0, state: 0x81, samples: [] };
const telem = { lfo1: 0, lfo2: 0, adsr: 0, env: 0, lfo1_phase: 0, lfo2_phase: 0 };

async function streamsOnAndWatched(): Promise<void> {
  room.connection.hidUnlisteners.push(...(await room.listeners.listenToPedal()));
  await room.streams.subscribeViz(true);
  await room.streams.subscribeTelemetry(true);
  room.streams.startStreamWatchdog();
  bridge.calls.length = 0;
}

const resubscribed = () => bridge.subscribes().map((a) => a.streamId);

describe('the stream watchdog', () => {
  it('resubscribes a stream whose frames stopped at the first tick 10 s after its last frame, not the one still flowing', async () => {
    await streamsOnAndWatched();
    // telemetry keeps flowing; the scope stream's last frame arrives at 2.5 s
    for (let t = 0; t < 14_000; t += 500) {
      if (t <= 2500) bridge.emit('hid://viz-frame', frame);
      bridge.emit('hid://telem-frame', telem);
      await vi.advanceTimersByTimeAsync(500);
      if (t + 500 < 13_000) expect(resubscribed()).toEqual([]);
    }
    expect(resubscribed()).toEqual([0]);
    expect(bridge.subscribes()[0]).toEqual({ streamId: 0, enable: true, rateDiv: 0 });
    expect(logLinesOldestFirst().slice(-2)).toEqual([
      'viz ストリーム停滞を検出(スリープ復帰?)→ 自動で再購読',
      'STREAM_SUBSCRIBE viz ON (rate_div=0) OK',
    ]);
  });

  it('tries each silent stream once per 10 s, whether the attempt succeeds or fails', async () => {
    await streamsOnAndWatched();
    bridge.answer('stream_subscribe', fail('no response to request 0x30 (SEQ 9) within 500ms'));
    await vi.advanceTimersByTimeAsync(9_999);
    expect(resubscribed()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(resubscribed()).toEqual([0, 2]);
    await vi.advanceTimersByTimeAsync(9_999);
    expect(resubscribed()).toEqual([0, 2]);
    bridge.answer('stream_subscribe', ok());
    await vi.advanceTimersByTimeAsync(1);
    expect(resubscribed()).toEqual([0, 2, 0, 2]);
    expect(logLinesOldestFirst()).toContain(
      'stream_subscribe (telemetry) failed: no response to request 0x30 (SEQ 9) within 500ms',
    );
  });

  it('leaves a stream switched off by hand alone, and one whose switch-off failed still watched', async () => {
    await streamsOnAndWatched();
    room.streams.bindStreamButtons();
    el('viz-off').click();
    await vi.advanceTimersByTimeAsync(0);
    expect(room.streams.streamState.vizSubscribed).toBe(false);
    bridge.answer('stream_subscribe', fail('device returned Busy'));
    await room.streams.subscribeTelemetry(false);
    expect(room.streams.streamState.telemSubscribed).toBe(true);
    bridge.answer('stream_subscribe', ok());
    bridge.calls.length = 0;
    await vi.advanceTimersByTimeAsync(11_000);
    expect(resubscribed()).toEqual([2]);
  });

  it('only one watchdog runs, and stopping it sends nothing', async () => {
    await streamsOnAndWatched();
    room.streams.startStreamWatchdog();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(resubscribed()).toEqual([0, 2]);
    room.streams.stopStreamWatchdog();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(resubscribed()).toEqual([0, 2]);
  });
});

describe('the drawer', () => {
  it.each([
    ['300', 44],
    ['', 0],
    ['-1', 255],
    ['2.7', 2],
    ['4', 4],
  ])('rate_div %j sends %i when switching on, and 0 when switching off', async (field, sent) => {
    room.streams.bindStreamButtons();
    el<HTMLInputElement>('viz-rate-div').value = field;
    el('viz-on').click();
    await vi.advanceTimersByTimeAsync(0);
    el('viz-off').click();
    await vi.advanceTimersByTimeAsync(0);
    expect(bridge.subscribes()).toEqual([
      { streamId: 0, enable: true, rateDiv: sent },
      { streamId: 0, enable: false, rateDiv: 0 },
    ]);
    expect(logLinesOldestFirst()).toEqual([`STREAM_SUBSCRIBE viz ON (rate_div=${sent}) OK`, 'STREAM_SUBSCRIBE viz OFF OK']);
  });

  it('switching on starts the count afresh, switching off keeps it', async () => {
    room.connection.hidUnlisteners.push(...(await room.listeners.listenToPedal()));
    bridge.emit('hid://viz-frame', frame);
    bridge.emit('hid://viz-frame', frame);
    await room.streams.subscribeViz(false);
    expect(room.streams.streamState.vizFrameCount).toBe(2);
    await room.streams.subscribeViz(true);
    expect(room.streams.streamState.vizFrameCount).toBe(0);
    bridge.emit('hid://viz-frame', frame);
    expect(el('viz-count').textContent).toBe('1 (type=0, engage=0, rms=0)');
  });
});
