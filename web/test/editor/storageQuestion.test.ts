// "Enter storage mode" with unsaved edits asks the question a bank switch
// asks: the pedal drops its edit buffer when it becomes a drive.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PedalBridge, connectBanks, imageOf, step, type Banks } from '../banks/bankFixture';
import { button, dialogShown, fakeClock, logLinesOldestFirst, text } from '../support';

let bridge: PedalBridge;
let banks: Banks;
let storageMode: typeof import('../../src/main/pedal/storageMode');

beforeEach(async () => {
  fakeClock();
  bridge = new PedalBridge();
  bridge.buffer = imageOf(3);
  banks = await connectBanks(bridge);
  storageMode = await import('../../src/main/pedal/storageMode');
  banks.editState.editingSlot = 3;
  banks.editState.editBuffer![30] = 77; // an edit not saved anywhere
});
afterEach(() => {
  vi.useRealTimers();
  delete window.__VESPARO_BRIDGE__;
});

const switched = () => bridge.commands().includes('mode_switch_to_storage');

describe('entering storage mode with unsaved edits', () => {
  it('asks first and switches nothing until answered; Cancel keeps the edits', async () => {
    storageMode.askThenEnterStorageMode();
    expect(dialogShown()).toBe(true);
    expect(text('confirm-msg')).toBe(
      'You have unsaved edits. Switch to storage mode? The pedal drops them when it becomes a drive. ' +
        'Save & Switch overwrites slot 003 first.',
    );
    button('confirm-cancel').click();
    await step(15_000);
    expect(bridge.commands()).toEqual([]);
    expect(banks.isDirty()).toBe(true);
  });

  it('Save & Switch writes the slot first, then switches', async () => {
    storageMode.askThenEnterStorageMode();
    button('confirm-ok').click();
    await step();
    expect(bridge.argsOf('preset_write')).toEqual([{ slot: 3, vps: banks.editState.editBuffer }]);
    expect(bridge.commands().slice(0, 2)).toEqual(['preset_write', 'mode_switch_to_storage']);
  });

  it('Save & Switch does not switch when the save fails', async () => {
    bridge.failing.set('preset_write', 'timeout waiting for reply');
    storageMode.askThenEnterStorageMode();
    button('confirm-ok').click();
    await step();
    expect(switched()).toBe(false);
    expect(logLinesOldestFirst().at(-1)).toBe('保存できなかったので切り替えません');
  });

  it('Discard & Switch switches without writing', async () => {
    storageMode.askThenEnterStorageMode();
    button('confirm-alt').click();
    await step();
    expect(bridge.commands()[0]).toBe('mode_switch_to_storage');
    expect(bridge.argsOf('preset_write')).toEqual([]);
  });

  it('switches at once, without a question, when nothing is unsaved', async () => {
    banks.editState.editBuffer![30] = banks.editState.baselineImage![30]!;
    storageMode.askThenEnterStorageMode();
    expect(dialogShown()).toBe(false);
    await step();
    expect(bridge.commands()[0]).toBe('mode_switch_to_storage');
  });
});
