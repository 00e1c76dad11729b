import { afterEach, describe, expect, it } from 'vitest';
import { choosePedalPath, findPedal } from '../../src/main/pedal/findPedal';
import { connection } from '../../src/main/connection';
import { fail, ok, pedalEntry, ScriptedBridge } from './pedalFixture';
import { loadPage, logLinesOldestFirst } from '../support';

const MAIN = 0x572b;
const ALT = 0x5750;
const DRIVE = 0x572a;

describe('choosing the pedal among the HID devices', () => {
  it.each([
    ['an alternative entry, then a preferred one', [pedalEntry(ALT, 'a'), pedalEntry(MAIN, 'b')], 'b'],
    ['a preferred entry, then an alternative one', [pedalEntry(MAIN, 'a'), pedalEntry(ALT, 'b')], 'a'],
    ['two preferred entries', [pedalEntry(MAIN, 'a'), pedalEntry(MAIN, 'b')], 'b'],
    ['only alternative entries', [pedalEntry(ALT, 'a'), pedalEntry(ALT, 'b')], 'a'],
    ['the drive and other devices', [pedalEntry(DRIVE, 'a'), { ...pedalEntry(MAIN, 'b'), vendor_id: 0x046d }], null],
    ['nothing listed', [], null],
  ])('%s', (_, entries, path) => {
    expect(choosePedalPath(entries)).toBe(path);
  });
});

describe('findPedal', () => {
  afterEach(() => {
    delete window.__VESPARO_BRIDGE__;
  });

  it('clears the path for a listing without a pedal, keeps it when the listing fails', async () => {
    loadPage();
    const bridge = new ScriptedBridge().install();
    connection.pedalHidPath = 'old';
    bridge.then('list_hid_devices', fail('hid_enumerate failed'), ok([]));
    await findPedal();
    expect(connection.pedalHidPath).toBe('old');
    expect(logLinesOldestFirst()).toEqual(['device list failed: hid_enumerate failed']);
    await findPedal();
    expect(connection.pedalHidPath).toBeNull();
  });
});
