// A read of the pedal's sound that becomes the clean baseline is checked
// against what the playing slot stores: the pedal keeps unsaved edits in its
// edit buffer across a reconnect or a preset change road, and a slot that
// cannot be read counts as unsaved.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PedalBridge, connectBanks, imageOf, step, type Banks } from '../banks/bankFixture';
import { el, fakeClock, logLinesOldestFirst, text } from '../support';
import { withPresetName } from '../../src/main/preset/presetImage';

let bridge: PedalBridge;
let banks: Banks;

const STORED = withPresetName(imageOf(15), 'PRESET 015');
const EDITED = STORED.map((b, i) => (i === 30 ? 127 : b));
const RENAMED = withPresetName(STORED, 'PRESET 015X');

beforeEach(async () => {
  fakeClock();
  bridge = new PedalBridge();
  bridge.slots.set(15, STORED.slice());
  banks = await connectBanks(bridge);
  await import('../../src/main/history/header');
});
afterEach(() => {
  vi.useRealTimers();
  delete window.__VESPARO_BRIDGE__;
});

const unsavedShown = (): boolean => !el('hdr-dirty').hidden && !el<HTMLButtonElement>('hdr-save').disabled;

/** The two roads on which a read becomes the baseline with a slot playing. */
const ROADS: Array<[string, () => Promise<void>]> = [
  [
    'the pedal changes preset',
    async () => {
      bridge.emit('hid://preset-change', { slot: 15, cause: 0 });
      await step();
    },
  ],
  [
    'a reconnect',
    async () => {
      banks.editBuffer.resetSessionState();
      banks.editState.editingSlot = 15; // as the connect's status read says
      await banks.editBuffer.readEditBuffer('initial sync', true);
      await step();
    },
  ],
];

const CASES: Array<[string, number[], ((args: Record<string, unknown>) => string | null) | null, boolean]> = [
  ['the sound its slot stores', STORED, null, false],
  ['a control turned away from the slot', EDITED, null, true],
  ['only another name', RENAMED, null, true],
  ['a slot whose read fails', STORED, () => 'no response to request 0x11 (SEQ 9)', true],
];

describe('a read that becomes the baseline', () => {
  for (const [road, act] of ROADS) {
    it.each(CASES)(`${road}, %s: shown as unsaved exactly when it is not known to be stored`, async (_, held, fails, unsaved) => {
      bridge.buffer = held.slice();
      if (fails) bridge.failing.set('preset_read', fails);
      await act();
      expect(bridge.argsOf('preset_read')).toEqual([{ slot: 15 }]);
      expect(banks.editState.editBuffer).toEqual(held);
      expect(banks.isDirty()).toBe(unsaved);
      expect(unsavedShown()).toBe(unsaved);
      expect(text('hdr-slot')).toBe('015');
      // A difference is against what the slot stores, so Discard brings that back.
      if (!fails) expect(banks.editState.baselineImage).toEqual(STORED);
      if (fails)
        expect(logLinesOldestFirst()).toContain(`preset_read (slot 15) failed, the sound counts as unsaved: ${fails({})}`);
    });
  }

  it('counts a slot answer that names another slot as unknown', async () => {
    bridge.buffer = STORED.slice();
    const invoke = bridge.invoke;
    bridge.invoke = vi.fn(async (command: string, args?: object) =>
      command === 'preset_read' ? { slot: 16, vps: STORED.slice() } : invoke(command, args),
    );
    bridge.emit('hid://preset-change', { slot: 15, cause: 0 });
    await step();
    expect(banks.isDirty()).toBe(true);
    expect(banks.editState.baselineUnverified).toBe(true);
  });

  it('a save of an unverified sound makes it clean', async () => {
    const save = await import('../../src/main/history/headerSave');
    bridge.buffer = STORED.slice();
    bridge.failing.set('preset_read', 'timeout');
    bridge.emit('hid://preset-change', { slot: 15, cause: 0 });
    await step();
    expect(banks.isDirty()).toBe(true);
    await save.overwriteSlot(15);
    expect(banks.isDirty()).toBe(false);
  });

  it('takes nothing when the pedal changed preset again while its slot was read', async () => {
    bridge.buffer = EDITED.slice();
    bridge.holding.add('preset_read');
    bridge.emit('hid://preset-change', { slot: 15, cause: 0 });
    await step();
    bridge.holding.clear();
    bridge.buffer = imageOf(40);
    bridge.emit('hid://preset-change', { slot: 40, cause: 0 });
    bridge.release('preset_read');
    await step();
    expect(logLinesOldestFirst()).toContain(
      "EDIT_BUFFER_READ [0xC1 resync] ignored: it was asked for before the pedal's sound changed",
    );
    expect(banks.editState.editingSlot).toBe(40);
    expect(banks.editState.editBuffer).toEqual(imageOf(40));
    expect(banks.isDirty()).toBe(false);
  });
});

describe('a connect where the pedal names no playing slot', () => {
  async function reconnectNamingNoSlot(): Promise<void> {
    banks.editBuffer.resetSessionState();
    await banks.editBuffer.readEditBuffer('initial sync', true);
    await step();
  }

  it('finds a fresh pedal’s sound clean and reads no slot', async () => {
    bridge.buffer = EDITED.slice();
    await reconnectNamingNoSlot();
    expect(bridge.argsOf('preset_read')).toEqual([]);
    expect(banks.isDirty()).toBe(false);
    expect(text('hdr-slot')).toBe('\u2014');
  });

  it('goes on with the slot the last connection edited when the pedal still holds that sound', async () => {
    bridge.buffer = STORED.slice();
    bridge.emit('hid://preset-change', { slot: 15, cause: 0 });
    await step();
    bridge.buffer = EDITED.slice();
    banks.editState.editBuffer = EDITED.slice();
    await reconnectNamingNoSlot();
    expect(banks.editState.editingSlot).toBe(15);
    expect(text('hdr-slot')).toBe('015');
    expect(unsavedShown()).toBe(true);
    expect(banks.editState.baselineImage).toEqual(STORED);
  });

  it('does not when the pedal holds another sound than the last connection left', async () => {
    bridge.buffer = STORED.slice();
    bridge.emit('hid://preset-change', { slot: 15, cause: 0 });
    await step();
    banks.editState.editBuffer = EDITED.slice();
    bridge.buffer = imageOf(3);
    await reconnectNamingNoSlot();
    expect(banks.editState.editingSlot).toBeNull();
    expect(banks.isDirty()).toBe(false);
  });

  it('keeps the last connection’s own baseline when it had no slot either', async () => {
    bridge.buffer = STORED.slice();
    await reconnectNamingNoSlot();
    banks.editState.editBuffer = EDITED.slice();
    bridge.buffer = EDITED.slice();
    await reconnectNamingNoSlot();
    expect(banks.isDirty()).toBe(true);
    expect(banks.editState.baselineImage).toEqual(STORED);
  });
});
