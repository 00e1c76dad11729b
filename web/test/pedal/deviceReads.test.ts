import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DEVICE_INFO, connectedPedalBridge, fail, loadRoom, ok, type Room, type ScriptedBridge } from './pedalFixture';
import { el, logLinesOldestFirst } from '../support';

let room: Room;
let bridge: ScriptedBridge;
let reads: typeof import('../../src/main/pedal/deviceReads');

beforeEach(async () => {
  room = await loadRoom();
  reads = await import('../../src/main/pedal/deviceReads');
  bridge = connectedPedalBridge().install();
});

afterEach(() => {
  delete window.__VESPARO_BRIDGE__;
});

describe('device information', () => {
  it.each([
    [0x572b, '572b'],
    [0x1, '0001'],
    [0x12345, '12345'],
  ])('hex4(%i) is %s', (n, text) => {
    expect(reads.hex4(n)).toBe(text);
  });

  it.each([
    { cap: 0, can: 0, warning: null, title: '' },
    {
      cap: 3,
      can: 0,
      warning: 'WARNING  device self-check counters non-zero: capture=3 canary=0',
      title:
        'Pedal self-check detected anomalies (capture=3, canary=0). Please report this — the details help fix a rare firmware issue.',
    },
  ])('self-check counters $cap and $can: warning and title, the badge never shown', async ({ cap, can, warning, title }) => {
    bridge.answer('device_info', ok({ ...DEVICE_INFO, capture_anomalies: cap, axi_canary_trips: can }));
    expect(await reads.readDeviceInfo()).toBe(true);
    expect(logLinesOldestFirst().slice(1)).toEqual(warning ? [warning] : []);
    expect(el('hdr-diag').hidden).toBe(true);
    expect(el('hdr-diag').title).toBe(title);
    reads.updateDiagBadge(null);
    expect(el('hdr-diag').title).toBe('');
  });
});

describe('the status read', () => {
  it('slot 255 keeps the editing slot and logs the INIT text; the state goes to the status modes', async () => {
    const header = vi.fn();
    room.events.on('editChanged', header);
    room.editState.editingSlot = 12;
    bridge.answer('status_read', ok({ slot: 255, state: 0x84 }));
    await reads.readStatus();
    expect(room.editState.editingSlot).toBe(12);
    expect(logLinesOldestFirst()).toEqual(['STATUS_READ  slot=—(起動後未エンゲージ = INIT) state=0x84']);
    expect(header).toHaveBeenCalledOnce();
    expect(el('bank-bypass').hidden).toBe(false);
  });

  it('tries a lost reply once more before it takes the pedal for old firmware', async () => {
    room.editState.editingSlot = 12;
    bridge.then('status_read', fail('timeout waiting for reply'), ok({ slot: 7, state: 0x80 }));
    await reads.readStatus();
    expect(room.editState.editingSlot).toBe(7);
    expect(logLinesOldestFirst()).toEqual([
      'status_read failed, trying once more: timeout waiting for reply',
      'STATUS_READ  slot=7 state=0x80',
    ]);
  });

  it.each([
    [{ slot: 200, state: 0x80 }, 'status answer names slot 200, not 0–127'],
    [{ slot: -1, state: 0x80 }, 'status answer names slot -1, not 0–127'],
    [{ slot: 3.5, state: 0x80 }, 'status answer names slot 3.5, not 0–127'],
    [{ slot: 3 }, 'status answer holds state undefined, not a byte'],
    [null, 'status answer names slot undefined, not 0–127'],
  ])('a reply %j is a failed read, not data: tried twice, then logged, nothing taken', async (answer, why) => {
    const header = vi.fn();
    room.events.on('editChanged', header);
    room.editState.editingSlot = 12;
    bridge.answer('status_read', ok(answer));
    await reads.readStatus();
    expect(bridge.commands()).toEqual(['status_read', 'status_read']);
    expect(room.editState.editingSlot).toBe(12);
    expect(header).not.toHaveBeenCalled();
    expect(logLinesOldestFirst()).toEqual([
      `status_read failed, trying once more: ${why}`,
      `STATUS_READ 非対応(旧FW → viz p[5] ヒューリスティックで判定): ${why}`,
    ]);
  });
});

describe('the global settings', () => {
  it('refreshes the card and each read field, and hides the card when the pedal cannot say, twice', async () => {
    // The settings read tells the UTIL band, which shows the card and the fields of what was read.
    const card = vi.fn();
    const field = vi.fn();
    room.events.on('settingsRead', () => {
      card();
      for (const id of room.editState.globalSettings?.keys() ?? []) field(id);
    });
    await reads.readGlobals();
    expect(field.mock.calls).toEqual([[256], [257]]);
    bridge.answer('param_get', fail('device returned Unsupported'));
    await reads.readGlobals();
    expect(room.editState.globalSettings).toBeNull();
    expect(card).toHaveBeenCalledTimes(2);
    expect(field).toHaveBeenCalledTimes(2);
    expect(logLinesOldestFirst().slice(1)).toEqual([
      'param_get (global settings) failed, trying once more: device returned Unsupported',
      'GLOBAL 設定 非対応(旧FW → GLOBAL カードを隠す): device returned Unsupported',
    ]);
  });

  it('shows the card after one lost reply', async () => {
    bridge.then('param_get', fail('timeout waiting for reply'));
    await reads.readGlobals();
    expect(bridge.commands()).toEqual(['param_get', 'param_get']);
    expect(room.editState.globalSettings?.size).toBe(2);
  });

  const unasked = Array.from({ length: 11 }, (_, i) => ({ id: 300 + i, value: 1 }));
  it.each([
    ['eleven ids that were not asked', [{ id: 256, value: 0 }, { id: 257, value: 1 }, ...unasked], 'id 300'],
    [
      'an id given twice',
      [
        { id: 256, value: 0 },
        { id: 256, value: 1 },
      ],
      'id 256',
    ],
    ['a value that is not a number', [{ id: 256, value: 'x' }], 'value x for id 256'],
    ['no list', { id: 256, value: 0 }, 'not a list'],
  ])('a reply with %s is a failed read: the card stays hidden', async (_what, answer, why) => {
    bridge.answer('param_get', ok(answer));
    await reads.readGlobals();
    expect(room.editState.globalSettings).toBeNull();
    expect(logLinesOldestFirst().at(-1)).toContain(why);
    expect(logLinesOldestFirst().at(-1)).toMatch(/^GLOBAL 設定 非対応/);
  });
});
