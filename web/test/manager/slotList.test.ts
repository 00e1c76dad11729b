import { afterEach, describe, expect, it, vi } from 'vitest';
import { CALLS_AHEAD } from '../../src/main/callsAhead';
import { editState } from '../../src/main/preset/editState';
import { bankState } from '../../src/main/banks/bankState';
import { slotBadgesCell } from '../../src/main/banks/slotBadges';
import { updateTransferButtons } from '../../src/main/manager/libraryButtons';
import { libraryPage } from '../../src/main/manager/libraryState';
import { filterRows, readPresetWithRetry, refreshSlotBadges, scanSlotNames } from '../../src/main/manager/slotList';
import { slotToLibrary } from '../../src/main/manager/slotTransfer';
import { connected, useLibraryPage } from './libraryFixture';
import { el } from '../support';

const page = useLibraryPage();
afterEach(() => {
  bankState.bankAssign = null;
});

function rowTexts(): string[] {
  return Array.from(el('slot-list').querySelectorAll('tr')).map((tr) =>
    Array.from(tr.cells)
      .map((c) => c.textContent)
      .join('|'),
  );
}

function disabled(): Record<string, boolean> {
  const ids = ['slots-refresh', 'xfer-to-lib', 'xfer-to-slot'];
  return Object.fromEntries(ids.map((id) => [id, el<HTMLButtonElement>(id).disabled]));
}

describe('slot scan', () => {
  it('reads every slot in order with its progress and ends with the count', async () => {
    connected();
    const scan = scanSlotNames();
    expect(disabled()['slots-refresh']).toBe(true);
    await vi.runAllTimersAsync();
    await scan;
    const { statusAtRead } = page.bridge;
    expect(statusAtRead.length).toBe(128);
    // Each read is asked for while the slot a few before it is shown.
    expect(statusAtRead.every((s, n) => s === `${Math.max(0, n - CALLS_AHEAD)}/128\u2026`)).toBe(true);
    expect(el('slots-status').textContent).toBe('128 slots');
    expect(rowTexts()[5]).toBe('005||LEAD|');
    expect(el('slot-list').querySelector('tr[data-slot="127"]')).not.toBeNull();
    expect(disabled()['slots-refresh']).toBe(false);
  });

  it('stops at a slot that fails twice and keeps the rows before it', async () => {
    connected();
    page.bridge.failing.add(37);
    const scan = scanSlotNames();
    await vi.runAllTimersAsync();
    await scan;
    expect(el('slots-status').textContent).toBe('failed at 37');
    const rows = rowTexts();
    expect(rows.length).toBe(37);
    expect(rows[36]!.startsWith('036|')).toBe(true);
    const tries = page.bridge.calls.filter((c) => (c.args as { slot?: number })?.slot === 37);
    expect(tries.length).toBe(2);
    expect(libraryPage.slotScanRunning).toBe(false);
  });

  it('shows empty and unnamed slots, and names with markup as text', async () => {
    connected();
    page.bridge.answers.set('preset_meta_read', async () => {
      const { slot } = page.bridge.args<{ slot: number }>();
      if (slot === 0) return { slot, exists: false, name: '', color: 0 };
      if (slot === 1) return { slot, exists: true, name: '', color: 0 };
      return { slot, exists: true, name: '<b>X</b>', color: 0xf800 };
    });
    const scan = scanSlotNames();
    await vi.runAllTimersAsync();
    await scan;
    const rows = el('slot-list').querySelectorAll('tr');
    expect(rows[0]!.cells[2]!.textContent).toBe('(empty)');
    expect(rows[0]!.querySelector<HTMLElement>('.color-chip')!.style.background).toBe('transparent');
    expect(rows[1]!.cells[2]!.textContent).toBe('(unnamed)');
    expect(rows[2]!.cells[2]!.textContent).toBe('<b>X</b>');
    expect(rows[2]!.querySelector('b')).toBeNull();
  });
});

describe('without an edit buffer', () => {
  it('does not scan, and the three slot buttons stay disabled whatever is selected', async () => {
    await scanSlotNames();
    expect(page.bridge.calls.length).toBe(0);
    libraryPage.selectedSlot = { slot: 3, exists: true, name: 'A', color: 0 };
    libraryPage.selectedLibraryEntry = { file_name: 'A.vps', path: '/l/A.vps', vps: new Array(256).fill(0), modified_ms: 0 };
    updateTransferButtons();
    expect(disabled()).toEqual({ 'slots-refresh': true, 'xfer-to-lib': true, 'xfer-to-slot': true });
    editState.editBuffer = new Array(256).fill(0);
    updateTransferButtons();
    expect(disabled()).toEqual({ 'slots-refresh': false, 'xfer-to-lib': false, 'xfer-to-slot': false });
  });
});

describe('badges', () => {
  function badges(slot: number): Array<[string, string]> {
    return Array.from(slotBadgesCell(slot).children).map((b) => [b.textContent ?? '', (b as HTMLElement).title]);
  }

  it('show the editing slot first, then one badge per bank position', () => {
    editState.editingSlot = 9;
    bankState.bankAssign = { current_bank: 0, assigns: [1, 9, 2, 3, 4, 5, 6, 9, 8] };
    expect(badges(9)).toEqual([
      ['EDITING', ''],
      ['BANK A-L', 'Assigned to bank A, LEFT switch'],
      ['BANK C-L', 'Assigned to bank C, LEFT switch'],
    ]);
    expect(badges(1)).toEqual([['BANK A-C', 'Assigned to bank A, CENTER switch']]);
    expect(badges(8)).toEqual([['BANK C-R', 'Assigned to bank C, RIGHT switch']]);
    expect(badges(50)).toEqual([]);
  });

  it('are rebuilt in the rows only when the editing slot or the table changed', async () => {
    connected();
    const scan = scanSlotNames();
    await vi.runAllTimersAsync();
    await scan;
    const badgeText = (slot: number) => el('slot-list').querySelector(`tr[data-slot="${slot}"] .slot-badges`)!.textContent;
    editState.editingSlot = 4;
    refreshSlotBadges();
    expect(badgeText(4)).toBe('EDITING');
    const cellBefore = el('slot-list').querySelector('tr[data-slot="4"] .slot-badges');
    refreshSlotBadges();
    expect(el('slot-list').querySelector('tr[data-slot="4"] .slot-badges')).toBe(cellBefore);
    editState.editingSlot = 6;
    refreshSlotBadges();
    expect([badgeText(4), badgeText(6)]).toEqual(['', 'EDITING']);
  });
});

describe('search', () => {
  it.each([
    ['lead', ['005||LEAD|']],
    ['05LE', ['005||LEAD|']],
    ['  ', null],
    ['NOTHERE', []],
  ])('"%s" shows the rows whose text holds it', async (query, shown) => {
    connected();
    const scan = scanSlotNames();
    await vi.runAllTimersAsync();
    await scan;
    el<HTMLInputElement>('slot-search').value = query;
    filterRows('#slot-search', '#slot-list');
    const visible = Array.from(el('slot-list').querySelectorAll('tr'))
      .filter((tr) => tr.style.display !== 'none')
      .map((tr) =>
        Array.from(tr.cells)
          .map((c) => c.textContent)
          .join('|'),
      );
    if (shown === null) expect(visible.length).toBe(128);
    else expect(visible).toEqual(shown);
  });
});

describe('readPresetWithRetry', () => {
  it('tries three times 150 ms apart and rejects with the last error', async () => {
    let tries = 0;
    page.bridge.answers.set('preset_read', async () => {
      tries++;
      throw `timeout ${tries}`;
    });
    const read = readPresetWithRetry(7);
    const outcome = read.catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(299);
    expect(tries).toBe(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(tries).toBe(3);
    let settled = false;
    void outcome.then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(149);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await outcome).toBe('timeout 3');
  });
});

describe('INFO panel and → Library', () => {
  it('describes both selections, and an unnamed slot goes to the library as "preset"', async () => {
    connected();
    page.bridge.slots[3] = new Array(256).fill(0);
    page.bridge.answers.set('library_save', async () => '/lib/preset.vps');
    page.bridge.answers.set('library_list', async () => []);
    editState.editingSlot = 3;
    libraryPage.selectedSlot = { slot: 3, exists: true, name: '', color: 0 };
    libraryPage.selectedLibraryEntry = {
      file_name: '<i>.vps',
      path: '/lib/<i>.vps',
      vps: new Array(256).fill(0),
      modified_ms: 0,
    };
    updateTransferButtons();
    const lines = Array.from(el('info-body').querySelectorAll('.info-line')).map((l) => l.textContent);
    expect(lines).toEqual(['(unnamed)DEVICE slot 003EDITING', '(unnamed)LIBRARY <i>.vps \u2014 updated \u2014']);
    expect(el('info-body').querySelector('i')).toBeNull();
    expect(el('mgr-note').textContent).toBe('Write \u201c(unnamed)\u201d into slot 3');

    await slotToLibrary();
    expect(page.bridge.calls.find((c) => c.command === 'library_save')?.args).toEqual({
      vps: page.bridge.slots[3],
      name: 'preset',
    });
  });
});
