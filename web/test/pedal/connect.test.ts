import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  DEVICE_INFO,
  PEDAL_PATH,
  connectedPedalBridge,
  fail,
  loadRoom,
  ok,
  pedalEntry,
  provideTracingHooks,
  type Room,
  type ScriptedBridge,
} from './pedalFixture';
import { el, fakeClock, flushPromises, logLinesOldestFirst } from '../support';

vi.mock('../../src/main/editor/editBuffer');
vi.mock('../../src/main/pedal/storageManager');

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

/** Runs a connect to its end, letting the timers it waits on fire (and no more). */
async function runConnect(auto = false): Promise<void> {
  const done = room.connectPedal(auto);
  while (room.connection.connectInProgress) await vi.advanceTimersByTimeAsync(100);
  await done;
}

const NO_EJECT_SEQUENCE = [
  'msc_eject',
  'disconnect',
  'list_hid_devices',
  'connect',
  'device_info',
  'status_read',
  'hook:readEditBuffer("initial sync", true)',
  'event:connected',
  'param_get',
  'stream_subscribe',
  'stream_subscribe',
  'event:connectFinished',
];

describe('a plain connect', () => {
  it('makes its calls in order, listens to all eight events and ends connected without a busy overlay', async () => {
    provideTracingHooks(room, bridge);
    await runConnect();
    expect(bridge.trace).toEqual(NO_EJECT_SEQUENCE);
    expect(bridge.calls.find((c) => c.command === 'connect')?.args).toEqual({ path: PEDAL_PATH });
    expect(bridge.subscribes()).toEqual([
      { streamId: 0, enable: true, rateDiv: 0 },
      { streamId: 2, enable: true, rateDiv: 0 },
    ]);
    expect([...bridge.handlers.keys()]).toEqual([
      'hid://notify-param',
      'hid://preset-change',
      'hid://viz-frame',
      'hid://telem-frame',
      'hid://bank-assign',
      'hid://unknown',
      'hid://error',
      'hid://disconnected',
    ]);
    expect(room.connection.hidUnlisteners).toHaveLength(8);
    expect(el('conn-state').textContent).toBe('connected');
    expect(el('busy-overlay').hidden).toBe(true);
    expect(room.connection.connectInProgress).toBe(false);
    expect(room.streams.streamState.vizSubscribed && room.streams.streamState.telemSubscribed).toBe(true);
    expect(room.streams.streamState.streamWatchdogTimer).not.toBeNull();

    const log = logLinesOldestFirst();
    expect(log).toContain('DEVICE_INFO  proto=v1 fw=1.1.0 flags=0xa pid=0x572b');
    expect(log).toContain('STATUS_READ  slot=5 state=0x81');
    expect(log).toContain('GLOBAL READ  id=0x100→1, id=0x101→0');
    expect(log).toContain('STREAM_SUBSCRIBE viz ON (rate_div=0) OK');
    expect(log).toContain('STREAM_SUBSCRIBE telemetry ON OK');
    expect(log.find((l) => l.startsWith('CONNECT TIMING'))).toMatch(
      /^CONNECT TIMING {2}total \d+\.\ds {2}同期 \d+\.\ds \(DEVICE_INFO 1 回\)$/,
    );
    expect(window.localStorage.getItem('hid.lastFw')).toBe('1.1.0');
    expect(room.connection.deviceInfo).toEqual(DEVICE_INFO);
    expect(room.editState.editingSlot).toBe(5);
    expect(room.editState.globalSettings).toEqual(
      new Map([
        [256, 1],
        [257, 0],
      ]),
    );
  });

  it('still completes and logs while no later part answers', async () => {
    await runConnect();
    expect(bridge.commands()).toEqual(NO_EJECT_SEQUENCE.filter((t) => !t.startsWith('hook:') && !t.startsWith('event:')));
    expect(logLinesOldestFirst().some((l) => l.startsWith('CONNECT TIMING'))).toBe(true);
    expect(el('conn-state').textContent).toBe('connected');
  });

  it('removes the previous listeners before connecting again', async () => {
    await runConnect();
    await runConnect();
    for (const handlers of bridge.handlers.values()) expect(handlers).toHaveLength(1);
  });

  it('ignores a second connect while one runs', async () => {
    bridge.then('device_info', () => new Promise((resolve) => setTimeout(() => resolve(DEVICE_INFO), 300)));
    const first = room.connectPedal();
    await flushPromises();
    await room.connectPedal();
    el('hid-connect').click();
    await vi.advanceTimersByTimeAsync(5000);
    await first;
    expect(bridge.commands().filter((c) => c === 'msc_eject')).toHaveLength(1);
    expect(room.connection.connectInProgress).toBe(false);
  });

  it('retries the edit buffer five times, 400 ms apart, and goes on without one', async () => {
    provideTracingHooks(room, bridge, [false, false, false, false, false, false]);
    const done = room.connectPedal();
    await vi.advanceTimersByTimeAsync(1999);
    expect(bridge.trace.filter((t) => t.startsWith('hook:readEditBuffer'))).toHaveLength(5);
    await vi.advanceTimersByTimeAsync(1);
    await done;
    expect(bridge.trace.filter((t) => t.startsWith('hook:readEditBuffer'))).toEqual([
      'hook:readEditBuffer("initial sync", true)',
      ...[1, 2, 3, 4, 5].map((c) => `hook:readEditBuffer("initial sync retry ${c}", true)`),
    ]);
    expect(el('conn-state').textContent).toBe('connected');
    expect(room.streams.streamState.vizSubscribed).toBe(true);
  });
});

describe('a connect that ejects the drive first', () => {
  it('waits for the HID device, counts the slow device in the busy text and logs the eject timing', async () => {
    const spies = provideTracingHooks(room, bridge, [false, true]);
    bridge
      .then('msc_eject', ok('/dev/sdb1'))
      // the interface shows up on the third poll
      .then('list_hid_devices', ok([]), ok([]))
      .then('device_info', fail('no response'), fail('no response'));
    const busyTexts: string[] = [];
    new MutationObserver(() => busyTexts.push(el('busy-text').textContent ?? '')).observe(el('busy-text'), {
      childList: true,
      characterData: true,
      subtree: true,
    });
    const done = room.connectPedal(true);
    await flushPromises();
    expect(el('busy-overlay').hidden).toBe(false);
    expect(el('conn-state').textContent).toBe('ejected — waiting for the pedal to reconnect…');
    expect(room.connection.awaitingHidAfterEject).toBe(true);
    expect(spies.closeStorageManager).toHaveBeenCalledOnce();
    await vi.advanceTimersByTimeAsync(20_000);
    await done;

    expect(bridge.commands().slice(0, 8)).toEqual([
      'msc_eject',
      'list_hid_devices',
      'list_hid_devices',
      'list_hid_devices',
      'disconnect',
      'list_hid_devices',
      'connect',
      'device_info',
    ]);
    expect(busyTexts).toEqual([
      'Ejected — waiting for the pedal to switch back… (a few seconds)',
      'Pedal found — connecting…',
      'Waiting for the pedal to respond… (1)',
      'Waiting for the pedal to respond… (2)',
      'Waiting for the pedal to respond… (3)',
      'Pedal found — connecting…',
    ]);
    expect(el('busy-overlay').hidden).toBe(true);
    expect(room.connection.awaitingHidAfterEject).toBe(false);
    const log = logLinesOldestFirst();
    expect(log).toContain('VESPARO ストレージ (/dev/sdb1) を eject → HID 再列挙を待機');
    expect(log.find((l) => l.startsWith('CONNECT TIMING'))).toMatch(
      /^CONNECT TIMING {2}total \d+\.\ds {2}\(eject \d+\.\ds \/ 再列挙 1\.2s\) {2}同期 \d+\.\ds \(DEVICE_INFO 3 回\)$/,
    );
  });

  it('gives up with a notice when the HID device is not back after twenty polls', async () => {
    provideTracingHooks(room, bridge);
    bridge.then('msc_eject', ok('/dev/sdb1')).answer('list_hid_devices', ok([]));
    room.connection.hidUnlisteners.push(vi.fn());
    await runConnect();
    expect(bridge.commands()).toEqual(['msc_eject', ...Array(20).fill('list_hid_devices')]);
    expect(el('conn-state').textContent).toBe('connect failed');
    expect(el('confirm-msg').textContent).toMatch(
      /^The pedal was ejected but didn't come back\..*\n\nVESPARO Librarian works with pedal firmware 1\.1/s,
    );
    expect(el('confirm-alt').textContent).toBe('Firmware update page');
    expect(el('confirm-cancel').hidden).toBe(true);
    expect(logLinesOldestFirst()).toContain('eject 後 8 秒以内に HID が現れない(旧ファーム 1.0 の典型)');
    expect(room.connection.awaitingHidAfterEject).toBe(true);
    expect(room.connection.pedalHidPath).toBeNull();
    expect(room.connection.hidUnlisteners).toHaveLength(1);
    expect(room.connection.connectInProgress).toBe(false);
    expect(el('busy-overlay').hidden).toBe(true);
  });

  it('counts a device listed only after the twentieth poll as not back', async () => {
    bridge.then('msc_eject', ok('/dev/sdb1'));
    bridge.then('list_hid_devices', ...Array(20).fill(ok([])));
    await runConnect();
    expect(el('conn-state').textContent).toBe('connect failed');
    expect(bridge.commands()).not.toContain('connect');
  });
});

describe('a refused eject', () => {
  it.each([
    { drive: { bsd: '/dev/sdb1', mount: '/media/VESPARO' }, opens: true },
    { drive: null, opens: false },
  ])('vetoes automatic connects and opens the storage manager only for a mounted drive ($opens)', async ({ drive, opens }) => {
    const spies = provideTracingHooks(room, bridge);
    bridge.then('msc_eject', fail('/dev/sdb1 is in use')).answer('msc_status', ok(drive));
    await runConnect(true);
    expect(room.connection.autoConnectVetoed).toBe(true);
    expect(bridge.commands()).toEqual(['msc_eject', 'msc_status']);
    expect(logLinesOldestFirst()).toEqual(['自動接続: eject が拒否されたので見送る(/dev/sdb1 is in use)']);
    expect(spies.openStorageManager.mock.calls).toEqual(opens ? [['/media/VESPARO']] : []);
    expect(el('conn-state').textContent).toBe('disconnected');
    expect(el('confirm-modal').hidden).toBe(true);
    expect(room.connection.connectInProgress).toBe(false);
  });

  it('is a failed connect when a user asked for it', async () => {
    bridge.then('msc_eject', fail('/dev/sdb1 is in use'));
    await runConnect(false);
    expect(bridge.commands()).toEqual(['msc_eject']);
    expect(room.connection.autoConnectVetoed).toBe(false);
    expect(el('conn-state').textContent).toBe('connect failed');
    expect(el('confirm-msg').textContent).toMatch(/^Couldn't connect to VESPARO\.\n\/dev\/sdb1 is in use\n\nVESPARO Librarian/);
    expect(logLinesOldestFirst()).toEqual(['connect failed: /dev/sdb1 is in use']);
  });

  it('a later successful connect lifts the veto', async () => {
    room.connection.autoConnectVetoed = true;
    room.connection.awaitingHidAfterEject = true;
    await runConnect(false);
    expect(room.connection.autoConnectVetoed).toBe(false);
    expect(room.connection.awaitingHidAfterEject).toBe(false);
  });
});

describe('a pedal that misbehaves while connecting', () => {
  it('goes on connected after six unanswered device-information requests', async () => {
    bridge.answer('device_info', fail('no response to request 0x02 (SEQ 1) within 500ms'));
    room.connection.deviceInfo = { ...DEVICE_INFO, fw_patch: 9 };
    await runConnect();
    expect(bridge.commands().filter((c) => c === 'device_info')).toHaveLength(6);
    expect(logLinesOldestFirst().filter((l) => l.startsWith('device_info failed: no response'))).toHaveLength(6);
    expect(logLinesOldestFirst().find((l) => l.startsWith('CONNECT TIMING'))).toMatch(/\(DEVICE_INFO 6 回\)$/);
    expect(room.connection.deviceInfo?.fw_patch).toBe(9);
    expect(el('conn-state').textContent).toBe('connected');
  });

  it.each([
    ['refuses the connect', 'connect', 'failed to open device: busy'],
    ['vanishes before the connect', 'connect', 'failed to open device: No such device'],
  ])('%s: the failure dialog, and the page can connect again', async (_, command, error) => {
    bridge.then(command, fail(error));
    room.connection.hidUnlisteners.push(vi.fn());
    await runConnect();
    expect(el('conn-state').textContent).toBe('connect failed');
    expect(el('confirm-msg').textContent).toContain(`Couldn't connect to VESPARO.\n${error}\n\n`);
    expect(logLinesOldestFirst()).toContain(`connect failed: ${error}`);
    expect(room.connection.hidUnlisteners).toEqual([]);
    expect(room.connection.connectInProgress).toBe(false);
    await runConnect();
    expect(el('conn-state').textContent).toBe('connected');
  });

  it('logs an error status of every read and stays connected', async () => {
    for (const command of ['device_info', 'status_read', 'param_get', 'stream_subscribe']) {
      bridge.answer(command, fail('device returned Busy'));
    }
    await runConnect();
    expect(logLinesOldestFirst()).toEqual(
      expect.arrayContaining([
        'device_info failed: device returned Busy',
        'STATUS_READ 非対応(旧FW → viz p[5] ヒューリスティックで判定): device returned Busy',
        'GLOBAL 設定 非対応(旧FW → GLOBAL カードを隠す): device returned Busy',
        'stream_subscribe failed: device returned Busy',
        'stream_subscribe (telemetry) failed: device returned Busy',
      ]),
    );
    expect(room.editState.globalSettings).toBeNull();
    expect(room.streams.streamState.vizSubscribed).toBe(false);
    expect(el('conn-state').textContent).toBe('connected');
    expect(room.connection.connectInProgress).toBe(false);
  });

  it('is shown closed when the pedal vanishes mid-connect, and connects again afterwards', async () => {
    const spies = provideTracingHooks(room, bridge);
    bridge.then('device_info', async () => {
      bridge.emit('hid://disconnected', null);
      throw 'I/O thread is gone';
    });
    bridge.answer('status_read', fail('I/O thread is gone'));
    await runConnect();
    expect(el('conn-state').textContent).toBe('disconnected (device closed)');
    expect(spies.resetSessionState).toHaveBeenCalled();
    expect(room.connection.connectInProgress).toBe(false);
    bridge.answer('status_read', ok({ slot: 5, state: 0x81 }));
    await runConnect();
    expect(el('conn-state').textContent).toBe('connected');
  });
});

describe('disconnecting', () => {
  it('stops the watchdog and both streams, then closes and forgets the listeners', async () => {
    const spies = provideTracingHooks(room, bridge);
    await runConnect();
    bridge.trace.length = 0;
    await room.disconnectPedal();
    expect(bridge.trace).toEqual(['stream_subscribe', 'stream_subscribe', 'disconnect', 'hook:resetSessionState()']);
    expect(bridge.subscribes().slice(-2)).toEqual([
      { streamId: 0, enable: false, rateDiv: 0 },
      { streamId: 2, enable: false, rateDiv: 0 },
    ]);
    expect(room.streams.streamState.streamWatchdogTimer).toBeNull();
    expect(room.connection.hidUnlisteners).toEqual([]);
    expect(el('conn-state').textContent).toBe('disconnected');
    expect(spies.resetSessionState).toHaveBeenCalledOnce();
    expect(room.connection.deviceInfo).toEqual(DEVICE_INFO);
  });

  it('goes on when the back end refuses', async () => {
    await runConnect();
    bridge.answer('stream_subscribe', fail('not connected')).answer('disconnect', fail('I/O thread is gone'));
    await room.disconnectPedal();
    expect(logLinesOldestFirst()).toContain('disconnect failed: I/O thread is gone');
    expect(el('conn-state').textContent).toBe('disconnected');
    expect(room.connection.hidUnlisteners).toEqual([]);
  });
});

describe('start-up', () => {
  it.each([
    { listed: [pedalEntry(0x5750, '/dev/hidraw4')], connects: true },
    { listed: [pedalEntry(0x572a, '/dev/hidraw9')], connects: false },
  ])('connects by itself only when the listing names a pedal ($connects)', async ({ listed, connects }) => {
    const { onDomReady } = await import('../../src/main/startup');
    await import('../../src/main/pedal/startupSteps');
    bridge.answer('plugin:app|version', ok('1.0.1')).answer('list_hid_devices', ok(listed));
    onDomReady();
    await vi.advanceTimersByTimeAsync(1000);
    expect(bridge.commands().includes('msc_eject')).toBe(connects);
    expect(el('conn-state').textContent).toBe(connects ? 'connected' : 'disconnected');
    el('hid-connect').click();
    await vi.advanceTimersByTimeAsync(1000);
    expect(bridge.calls.filter((c) => c.command === 'connect').slice(-1)[0]?.args).toEqual({
      path: connects ? '/dev/hidraw4' : null,
    });
  });
});
