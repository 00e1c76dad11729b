import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { el } from '../support/page';
import { DEVICE_INFO, connectedPedalBridge, eventLogLines, loadRoom, ok, type Room, type ScriptedBridge } from './pedalFixture';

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
      title: 'Pedal self-check detected anomalies (capture=3, canary=0). Please report this — the details help fix a rare firmware issue.',
    },
  ])('self-check counters $cap and $can: warning and title, the badge never shown', async ({ cap, can, warning, title }) => {
    bridge.answer('device_info', ok({ ...DEVICE_INFO, capture_anomalies: cap, axi_canary_trips: can }));
    expect(await reads.readDeviceInfo()).toBe(true);
    expect(eventLogLines().slice(1)).toEqual(warning ? [warning] : []);
    expect(el('hdr-diag').hidden).toBe(true);
    expect(el('hdr-diag').title).toBe(title);
    reads.updateDiagBadge(null);
    expect(el('hdr-diag').title).toBe('');
  });
});

describe('the status read', () => {
  it('slot 255 keeps the editing slot and logs the INIT text; the state goes to the status modes', async () => {
    const header = vi.fn();
    room.hooks.provideHook('renderHeader', header);
    room.editState.editingSlot = 12;
    bridge.answer('status_read', ok({ slot: 255, state: 0x84 }));
    await reads.readStatus();
    expect(room.editState.editingSlot).toBe(12);
    expect(eventLogLines()).toEqual(['STATUS_READ  slot=—(起動後未エンゲージ = INIT) state=0x84']);
    expect(header).toHaveBeenCalledOnce();
    expect(el('bank-bypass').hidden).toBe(false);
  });
});

describe('the global settings', () => {
  it('refreshes the card and each read field, and hides the card when the pedal cannot say', async () => {
    const card = vi.fn();
    const field = vi.fn();
    room.hooks.provideHook('updateGlobalCard', card);
    room.hooks.provideHook('refreshSettingField', field);
    await reads.readGlobals();
    expect(field.mock.calls).toEqual([[256], [257]]);
    bridge.answer('param_get', async () => {
      throw 'device returned Unsupported';
    });
    await reads.readGlobals();
    expect(room.editState.globalSettings).toBeNull();
    expect(card).toHaveBeenCalledTimes(2);
    expect(field).toHaveBeenCalledTimes(2);
    expect(eventLogLines()[1]).toBe('GLOBAL 設定 非対応(旧FW → GLOBAL カードを隠す): device returned Unsupported');
  });
});
