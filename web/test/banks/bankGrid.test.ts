import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PedalBridge, cell, connectBanks, imageOf, rows, step, type Banks } from './bankFixture';
import { button, dialogShown, el, fakeClock, logLinesOldestFirst, text } from '../support';

let bridge: PedalBridge;
let banks: Banks;

beforeEach(async () => {
  fakeClock();
  bridge = new PedalBridge();
  bridge.table = { current_bank: 0, assigns: [10, 11, 12, 13, 14, 15, 16, 17, 18] };
  bridge.buffer = imageOf(3);
  banks = await connectBanks(bridge);
});
afterEach(() => {
  vi.useRealTimers();
  delete window.__VESPARO_BRIDGE__;
});

const LCR = ['L', 'C', 'R'];
const gridTexts = () => [0, 1, 2].map((b) => LCR.map((fs) => cell(b, fs).querySelector('.bank-text')!.textContent));
const dialogButtons = () =>
  [...document.querySelectorAll<HTMLElement>('#confirm-modal .modal-footer button')]
    .filter((b) => !b.hidden)
    .map((b) => b.textContent);

describe('the grid', () => {
  it('shows the table’s C, L, R entries under the columns L, C, R, with the names read at connect', () => {
    expect(document.getElementById('bank-band')!.hidden).toBe(false);
    expect(gridTexts()).toEqual([
      ['011 Preset 011', '010 Preset 010', '012 Preset 012'],
      ['014 Preset 014', '013 Preset 013', '015 Preset 015'],
      ['017 Preset 017', '016 Preset 016', '018 Preset 018'],
    ]);
    expect([...document.querySelectorAll('#bank-grid .fs-btn')].map((e) => e.textContent)).toEqual(LCR);
    const names = [...document.querySelectorAll<HTMLButtonElement>('#bank-grid .bank-name')];
    expect(names.map((b) => [b.textContent, b.disabled])).toEqual([
      ['BANK A', true],
      ['BANK B', false],
      ['BANK C', false],
    ]);
    expect(logLinesOldestFirst()).toContain('BANK_ASSIGN_READ OK bank=A [10,11,12,13,14,15,16,17,18] [initial sync]');
  });

  it('shows a slot without a cache entry as its three digits, a space, and a transparent chip', () => {
    banks.meta.slotMetaCache.delete(14);
    banks.grid.renderBanks();
    expect(cell(1, 'L').querySelector('.bank-text')!.textContent).toBe('014 ');
    expect(cell(1, 'L').querySelector<HTMLElement>('.color-chip')!.style.backgroundColor).toBe('transparent');
  });

  it('keeps the panel hidden when the pedal has no bank table', async () => {
    bridge.failing.set('bank_assign_read', 'device replied status 0x01 (Unsupported)');
    await banks.table.readBankAssign('initial sync');
    expect(document.getElementById('bank-band')!.hidden).toBe(true);
    expect(logLinesOldestFirst()).toContain(
      'bank_assign_read failed [initial sync]: device replied status 0x01 (Unsupported)(旧ファームなら未対応)',
    );
  });

  it('marks the engaged switch in the engaged bank and lights its LED; a redraw clears the marks', () => {
    banks.status.applyStatusByte(0x82);
    expect(cell(0, 'R').classList.contains('fs-now')).toBe(true);
    expect(document.querySelectorAll('#bank-grid .fs-now')).toHaveLength(1);
    const led = document.querySelector<HTMLElement>('#bank-grid .fs-led[data-fs="R"]')!;
    expect(led.classList.contains('on')).toBe(true);
    banks.grid.renderBanks();
    expect(document.querySelectorAll('#bank-grid .fs-now, #bank-grid .fs-led.on')).toHaveLength(0);
    banks.status.applyStatusByte(0x82);
    expect(cell(0, 'R').classList.contains('fs-now')).toBe(true);
    banks.status.applyStatusByte(0x86);
    expect(document.querySelectorAll('#bank-grid .fs-now')).toHaveLength(0);
  });

  it.each([
    ['MIDI to a slot no cell of the bank holds', { slot: 9, cause: 1 }, 0x82, []],
    ['MIDI to the slot the marked cell holds', { slot: 12, cause: 1 }, 0x82, ['R']],
    ['a footswitch to cell L', { slot: 11, cause: 0 }, 0x80, ['L']],
  ])('after a preset change (%s) only a cell holding the playing slot is marked', async (_what, change, byte, marked) => {
    banks.editState.editingSlot = 12;
    banks.status.applyStatusByte(0x82);
    expect(cell(0, 'R').classList.contains('fs-now')).toBe(true);
    bridge.emit('hid://preset-change', change);
    await step();
    banks.status.applyStatusByte(byte);
    const shown = [...document.querySelectorAll<HTMLElement>('#bank-grid .bank-cell.fs-now')].map((c) => c.dataset.fs);
    expect(shown).toEqual(marked);
  });

  it('keeps the marks in the bank the preset was engaged in after the table’s bank changes', async () => {
    bridge.emit('hid://preset-change', { slot: 11, cause: 0 });
    await step();
    bridge.emit('hid://bank-assign', { current_bank: 2, assigns: bridge.table.assigns });
    banks.status.applyStatusByte(0x80);
    expect(cell(0, 'L').classList.contains('fs-now')).toBe(true);
  });
});

describe('pressing cells', () => {
  it.each([
    ['L', 0, 11],
    ['C', 1, 10],
    ['R', 2, 12],
  ])('recalls cell %s of the current bank with footswitch %i', async (fs, footswitch, slot) => {
    cell(0, fs).click();
    await step();
    expect(bridge.argsOf('preset_recall')).toEqual([{ slot, footswitch }]);
    expect(bridge.argsOf('bank_assign_write')).toEqual([]);
  });

  it('makes another bank current first, slots unchanged, then recalls', async () => {
    cell(2, 'R').click();
    await step();
    expect(bridge.commands()).toEqual(['bank_assign_write', 'preset_recall', 'edit_buffer_read', 'preset_read']);
    expect(bridge.argsOf('bank_assign_write')).toEqual([{ currentBank: 2, assigns: [10, 11, 12, 13, 14, 15, 16, 17, 18] }]);
    expect(bridge.argsOf('preset_recall')).toEqual([{ slot: 18, footswitch: 2 }]);
    expect(logLinesOldestFirst()).toContain('BANK C / FS R エンゲージ: slot 18 を RECALL(0xC1 で再同期)');
  });

  it('bypasses on a press of the engaged cell, and recalls the same switch in another bank', async () => {
    banks.status.applyStatusByte(0x81);
    cell(0, 'C').click();
    await step();
    expect(bridge.commands()).toEqual(['engage_ctrl']);
    expect(bridge.argsOf('engage_ctrl')).toEqual([{ engage: false }]);
    cell(1, 'C').click();
    await step();
    expect(bridge.argsOf('preset_recall')).toEqual([{ slot: 13, footswitch: 1 }]);
  });

  it('logs the firmware note when remote bypass is unsupported', async () => {
    bridge.failing.set('engage_ctrl', 'device replied status 0x01 (Unsupported)');
    banks.status.applyStatusByte(0x80);
    cell(0, 'L').click();
    await step();
    expect(logLinesOldestFirst().at(-1)).toMatch(/^bypass failed: このファームは ENGAGE_CTRL\(0x1A\) 非対応です。/);
  });

  it('does nothing but log in sample mode', async () => {
    banks.editState.sampleMode = true;
    cell(0, 'L').click();
    document.querySelectorAll<HTMLButtonElement>('#bank-grid .bank-name')[1]!.disabled = false;
    document.querySelectorAll<HTMLButtonElement>('#bank-grid .bank-name')[1]!.click();
    await step();
    expect(bridge.commands()).toEqual([]);
    expect(logLinesOldestFirst().slice(-2)).toEqual([
      '本体サンプル編集中はフットスイッチ操作できません(RECALL がサンプル画面と衝突)',
      '本体サンプル編集中はバンクを切り替えられません',
    ]);
  });
});

describe('unsaved edits before a switch', () => {
  beforeEach(() => {
    banks.editState.editBuffer = imageOf(9);
  });

  it.each([
    [
      'a library file',
      'PAD.vps',
      null,
      'You have unsaved edits. Switch to 011 “Preset 011”? Save & Switch overwrites “PAD.vps” first.',
      ['Save & Switch', 'Discard & Switch', 'Cancel'],
    ],
    [
      'a slot',
      null,
      7,
      'You have unsaved edits. Switch to 011 “Preset 011”? Save & Switch overwrites slot 007 first.',
      ['Save & Switch', 'Discard & Switch', 'Cancel'],
    ],
    ['nowhere to save', null, null, 'You have unsaved edits. Switch to 011 “Preset 011”?', ['Cancel', 'Discard & Switch']],
  ])('asks with %s', (_what, file, slot, message, buttons) => {
    banks.editState.loadedLibraryFile = file;
    banks.editState.editingSlot = slot;
    cell(0, 'L').click();
    expect(dialogShown()).toBe(true);
    expect(text('confirm-msg')).toBe(message);
    expect(dialogButtons()).toEqual(buttons);
    expect(bridge.commands()).toEqual([]);
  });

  it('Save & Switch saves the slot, then recalls', async () => {
    banks.editState.editingSlot = 7;
    cell(0, 'L').click();
    button('confirm-ok').click();
    await step();
    expect(bridge.commands()).toEqual(['preset_write', 'preset_recall', 'edit_buffer_read', 'preset_read']);
    expect(bridge.argsOf('preset_write')[0]!.slot).toBe(7);
  });

  it('Save & Switch does not switch when the save did not take', async () => {
    banks.editState.editingSlot = 7;
    bridge.failing.set('preset_write', 'timeout');
    cell(0, 'L').click();
    button('confirm-ok').click();
    await step();
    expect(bridge.commands()).toEqual(['preset_write']);
    expect(logLinesOldestFirst().at(-1)).toBe('保存できなかったので切り替えません');
  });

  it('Discard & Switch on a bank writes the baseline back with a rebase, bypasses and makes the bank current', async () => {
    banks.status.applyStatusByte(0x81);
    document.querySelectorAll<HTMLButtonElement>('#bank-grid .bank-name')[1]!.click();
    expect(text('confirm-msg')).toBe('You have unsaved edits. Switch to BANK B? The sound turns off (bypass).');
    button('confirm-ok').click();
    await step();
    expect(bridge.commands()).toEqual(['engage_ctrl', 'edit_buffer_write', 'edit_buffer_read', 'bank_assign_write']);
    expect(bridge.argsOf('edit_buffer_write')).toEqual([{ vps: imageOf(3) }]);
    expect(bridge.argsOf('bank_assign_write')).toEqual([{ currentBank: 1, assigns: [10, 11, 12, 13, 14, 15, 16, 17, 18] }]);
    expect(banks.isDirty()).toBe(false);
    expect(logLinesOldestFirst().at(-1)).toBe('BANK B へ切替(バイパス)');
  });
});

describe('assigning a slot to a cell', () => {
  it('writes the slot into the cell with currentBank 255 and recalls nothing', async () => {
    cell(1, 'R').parentElement!.querySelector<HTMLButtonElement>('.bank-assign')!.click();
    await step();
    expect(text('saveas-title')).toBe('Choose a preset for the highlighted switch');
    expect(button('saveas-write').textContent).toBe('Assign');
    expect(button('saveas-to-lib').hidden).toBe(true);
    expect(document.getElementById('saveas-modal')!.classList.contains('bank-pick')).toBe(true);
    rows()[77]!.click();
    expect(cell(1, 'R').classList.contains('assign-preview')).toBe(true);
    expect(cell(1, 'R').querySelector('.bank-text')!.textContent).toBe('077 Preset 077');
    expect(text('saveas-confirm-label')).toBe('');
    bridge.calls.length = 0;
    button('saveas-write').click();
    await step();
    expect(bridge.commands()).toEqual(['bank_assign_write']);
    expect(bridge.argsOf('bank_assign_write')).toEqual([{ currentBank: 255, assigns: [10, 11, 12, 13, 14, 77, 16, 17, 18] }]);
    expect(cell(1, 'R').querySelector('.bank-text')!.textContent).toBe('077 Preset 077');
    expect(cell(1, 'R').classList.contains('assign-preview')).toBe(false);
    expect(logLinesOldestFirst().at(-1)).toBe('BANK_ASSIGN_WRITE OK: BANK B/R → slot 77 "Preset 077"');
  });

  it('writes the table as it is now when the pedal reported a new one while the picker was open', async () => {
    cell(0, 'L').parentElement!.querySelector<HTMLButtonElement>('.bank-assign')!.click();
    await step();
    bridge.emit('hid://bank-assign', { current_bank: 0, assigns: [20, 21, 22, 23, 24, 25, 26, 27, 28] });
    await step();
    rows()[99]!.click();
    bridge.calls.length = 0;
    button('saveas-write').click();
    await step();
    expect(bridge.argsOf('bank_assign_write')).toEqual([{ currentBank: 255, assigns: [20, 99, 22, 23, 24, 25, 26, 27, 28] }]);
  });

  it.each([
    ['refused', 'device replied status 0x02 (BadArg)', 'Assign A/L \u2192 slot 99 failed: device replied status 0x02 (BadArg)'],
    [
      'unanswered',
      'no response to request 0x17 (SEQ 9) within 500ms',
      'Assign A/L \u2192 slot 99 not confirmed by the pedal: no response to request 0x17 (SEQ 9) within 500ms',
    ],
  ])('leaves the table as it was when the write is %s, and says so on the notice line', async (_, error, shown) => {
    bridge.failing.set('bank_assign_write', error);
    cell(0, 'L').parentElement!.querySelector<HTMLButtonElement>('.bank-assign')!.click();
    await step();
    rows()[99]!.click();
    button('saveas-write').click();
    await step();
    expect(banks.state.bankState.bankAssign!.assigns[1]).toBe(11);
    expect(cell(0, 'L').querySelector('.bank-text')!.textContent).toBe('011 Preset 011');
    expect(logLinesOldestFirst().at(-1)).toBe(`bank assign failed: ${error}`);
    expect(el('page-notice').hidden).toBe(false);
    expect(text('page-notice-text')).toBe(shown);
  });
});

describe('the engaged bank at the end of a connection', () => {
  it.each([
    ['the pedal going away', async () => banks.listeners.onDeviceClosed()],
    [
      'the user’s disconnect',
      async () => {
        bridge.answers.set('disconnect', async () => null);
        const { disconnectPedal } = await import('../../src/main/pedal/connect');
        await disconnectPedal();
      },
    ],
  ])('is forgotten at %s', async (_what, end) => {
    bridge.emit('hid://preset-change', { slot: 11, cause: 0 });
    bridge.table.current_bank = 2;
    bridge.emit('hid://bank-assign', bridge.table);
    expect(banks.state.bankState.engagedBank).toBe(0);
    await end();
    expect(banks.state.bankState.engagedBank).toBeNull();
    expect(banks.state.bankState.bankAssign).toBeNull();
    expect(document.getElementById('bank-band')!.hidden).toBe(true);
    await banks.table.readBankAssign('initial sync');
    expect(banks.state.bankState.engagedBank).toBe(2);
  });
});
