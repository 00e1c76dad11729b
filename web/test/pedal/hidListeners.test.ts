import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { connectedPedalBridge, loadRoom, type Room, type ScriptedBridge } from './pedalFixture';
import { el, fakeClock, flushPromises, logLinesOldestFirst } from '../support';

// The parts the listeners hand the pedal's events to stand in.
vi.mock('../../src/main/editor/liveLink');
vi.mock('../../src/main/editor/paramReports');
vi.mock('../../src/main/editor/presetResync');
vi.mock('../../src/main/editor/editBuffer');
vi.mock('../../src/main/history/header');
vi.mock('../../src/mirror/scope');
vi.mock('../../src/mirror/telemetryMonitors');
vi.mock('../../src/mirror/oscWave');

let room: Room;
let bridge: ScriptedBridge;
let applied: ReturnType<typeof vi.fn>;
let echoes: Array<{ id: number; value: number }>;
let parts: Awaited<ReturnType<typeof loadParts>>;

async function loadParts() {
  return {
    liveLink: await import('../../src/main/editor/liveLink'),
    reports: await import('../../src/main/editor/paramReports'),
    resync: await import('../../src/main/editor/presetResync'),
    editBuffer: await import('../../src/main/editor/editBuffer'),
    header: await import('../../src/main/history/header'),
    scope: await import('../../src/mirror/scope'),
    monitors: await import('../../src/mirror/telemetryMonitors'),
    oscWave: await import('../../src/mirror/oscWave'),
  };
}

beforeEach(async () => {
  fakeClock();
  room = await loadRoom();
  parts = await loadParts();
  vi.clearAllMocks();
  bridge = connectedPedalBridge().install();
  echoes = [];
  applied = vi.mocked(parts.reports.applyParamNotify);
  vi.mocked(parts.liveLink.isOwnEcho).mockImplementation((e) => echoes.some((x) => x.id === e.id && x.value === e.value));
  vi.mocked(parts.resync.resyncAfterPresetChange).mockResolvedValue(undefined);
  room.connection.hidUnlisteners.push(...(await room.listeners.listenToPedal()));
});

afterEach(() => {
  room.streams.stopStreamWatchdog();
  vi.useRealTimers();
  delete window.__VESPARO_BRIDGE__;
});

describe('"hid://notify-param"', () => {
  it('changes and logs nothing when every entry is an echo of our own send', () => {
    echoes = [{ id: 12, value: 40 }];
    bridge.emit('hid://notify-param', [{ id: 12, value: 40 }]);
    expect(applied).not.toHaveBeenCalled();
    expect(logLinesOldestFirst()).toEqual([]);
  });

  it('applies the rest and logs the list', () => {
    echoes = [{ id: 12, value: 40 }];
    bridge.emit('hid://notify-param', [
      { id: 12, value: 40 },
      { id: 30, value: 7 },
      { id: 256, value: 2 },
    ]);
    expect(applied.mock.calls).toEqual([
      [
        [
          { id: 30, value: 7 },
          { id: 256, value: 2 },
        ],
      ],
    ]);
    expect(logLinesOldestFirst()).toEqual(['NOTIFY_PARAM  id=30→7, id=256→2']);
  });

  it.each([
    {
      payload: [
        { id: 12, value: 1 },
        { id: 256, value: 3 },
      ],
      applies: [{ id: 256, value: 3 }],
      log: ['NOTIFY_PARAM (サンプル編集中 → 無視)  1 件', 'NOTIFY_PARAM  id=256→3'],
    },
    {
      payload: [
        { id: 12, value: 1 },
        { id: 40, value: 2 },
      ],
      applies: null,
      log: ['NOTIFY_PARAM (サンプル編集中 → 無視)  2 件'],
    },
    { payload: [{ id: 257, value: 0 }], applies: [{ id: 257, value: 0 }], log: ['NOTIFY_PARAM  id=257→0'] },
  ])('keeps only global settings during sample editing: $log', ({ payload, applies, log }) => {
    room.status.setSampleMode(true);
    document.getElementById('event-log')!.textContent = '';
    bridge.emit('hid://notify-param', payload);
    expect(applied.mock.calls).toEqual(applies ? [[applies]] : []);
    expect(logLinesOldestFirst()).toEqual(log);
  });
});

describe('"hid://preset-change"', () => {
  it('takes the slot, resynchronises, closes an open question without its callbacks and flashes the header after the read', async () => {
    const order: string[] = [];
    let finishRead: () => void = () => {};
    room.events.on('presetChanged', (c) => {
      order.push(`changed ${c.slot} cause ${c.cause}, slot taken ${room.editState.editingSlot}`);
    });
    vi.mocked(parts.resync.resyncAfterPresetChange).mockImplementation(() => {
      order.push('resync');
      return new Promise<void>((resolve) => (finishRead = resolve));
    });
    vi.mocked(parts.header.flashHeader).mockImplementation(() => void order.push('flash'));
    const { openConfirm } = await import('../../src/main/confirmDialog');
    const onOk = vi.fn();
    openConfirm('Discard?', 'OK', onOk);
    room.editState.loadedLibraryFile = 'a.vps';
    vi.advanceTimersByTime(5000);

    bridge.emit('hid://preset-change', { slot: 17, cause: 3 });
    expect(logLinesOldestFirst()).toEqual(['NOTIFY_PRESET_CHANGE  slot=17 cause=3 (試聴/復帰) → 再同期']);
    expect(room.editState.editingSlot).toBe(17);
    expect(room.editState.loadedLibraryFile).toBeNull();
    expect(room.editState.lastPresetChangeAt).toBe(performance.now());
    expect(el('confirm-modal').hidden).toBe(true);
    expect(order).toEqual(['changed 17 cause 3, slot taken 17', 'resync']);
    finishRead();
    await flushPromises();
    expect(order.slice(-1)[0]).toBe('flash');
    el('confirm-ok').click();
    expect(onOk).not.toHaveBeenCalled();
  });

  it.each([
    [0, '本体操作'],
    [1, 'MIDI'],
    [2, 'HID recall'],
    [3, '試聴/復帰'],
    [9, '?'],
  ])('labels cause %i as %s', (cause, label) => {
    bridge.emit('hid://preset-change', { slot: 1, cause });
    expect(logLinesOldestFirst()[0]).toBe(`NOTIFY_PRESET_CHANGE  slot=1 cause=${cause} (${label}) → 再同期`);
  });
});

describe('the other events', () => {
  it('counts both streams in the drawer and hands the frames on', () => {
    const viz = vi.mocked(parts.scope.onVizFrame);
    const telem = vi.mocked(parts.monitors.onTelemFrame);
    const osc = vi.mocked(parts.oscWave.updateOscLive);
    const frame = { viz_type: 2, engage_level: 200, color: 0, rms: 99, state: 0x84, samples: [] };
    bridge.emit('hid://viz-frame', frame);
    bridge.emit('hid://viz-frame', frame);
    const t = { lfo1: 0, lfo2: 0, adsr: 0, env: 0, lfo1_phase: 0, lfo2_phase: 0 };
    bridge.emit('hid://telem-frame', t);
    expect(el('viz-count').textContent).toBe('2 (type=2, engage=200, rms=99)');
    expect(el('telem-count').textContent).toBe('telem: 1');
    expect(viz).toHaveBeenCalledTimes(2);
    expect(telem).toHaveBeenCalledWith(t);
    expect(osc).toHaveBeenCalledWith(t);
    expect(el('bank-bypass').hidden).toBe(false);
  });

  it('logs bank tables, unknown types and link errors in their forms', () => {
    const banks = vi.fn();
    room.events.on('bankTableReported', banks);
    const table = { current_bank: 1, assigns: [0, 1, 2, 3, 4, 5, 6, 7, 8] };
    bridge.emit('hid://bank-assign', table);
    bridge.emit('hid://bank-assign', { current_bank: 7, assigns: [] });
    bridge.emit('hid://unknown', 0xe5);
    bridge.emit('hid://unknown', 0x7);
    bridge.emit('hid://error', 'bad frame: chunk index 3 of 3');
    expect(banks).toHaveBeenCalledWith(table);
    expect(logLinesOldestFirst()).toEqual([
      'NOTIFY_BANK_ASSIGN bank=B [0,1,2,3,4,5,6,7,8]',
      'NOTIFY_BANK_ASSIGN bank=? []',
      'UNKNOWN TYPE  0xe5',
      'UNKNOWN TYPE  0x07',
      'ERROR  bad frame: chunk index 3 of 3',
    ]);
  });

  it('a payload of the wrong shape is logged and the next event still arrives', () => {
    bridge.emit('hid://viz-frame', null);
    bridge.emit('hid://unknown', 0xd1);
    const log = logLinesOldestFirst();
    expect(log[0]).toMatch(/^hid:\/\/viz-frame handler failed: /);
    expect(log[1]).toBe('UNKNOWN TYPE  0xd1');
  });

  it('"hid://disconnected" shows the device closed, stops watching and resets the session, listeners kept', () => {
    const reset = vi.mocked(parts.editBuffer.resetSessionState);
    room.streams.streamState.vizSubscribed = true;
    room.streams.startStreamWatchdog();
    bridge.emit('hid://disconnected', null);
    expect(el('conn-state').textContent).toBe('disconnected (device closed)');
    expect(el('conn-state').classList.contains('on')).toBe(false);
    expect(room.streams.streamState.streamWatchdogTimer).toBeNull();
    expect(room.streams.streamState.vizSubscribed).toBe(false);
    expect(reset).toHaveBeenCalledOnce();
    expect(room.connection.hidUnlisteners).toHaveLength(8);
  });
});
