import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CALLS_AHEAD } from '../../src/main/callsAhead';
import { PedalBridge, connectBanks, rows, step, type Banks } from './bankFixture';
import { button, fakeClock, logLinesOldestFirst, text } from '../support';

let bridge: PedalBridge;
let banks: Banks;

beforeEach(async () => {
  fakeClock();
  bridge = new PedalBridge();
  banks = await connectBanks(bridge);
});
afterEach(() => {
  vi.useRealTimers();
  delete window.__VESPARO_BRIDGE__;
});

const open = (onConfirm = vi.fn(), onClose = vi.fn()) =>
  banks.picker.openSlotPicker('Title', 'Go', (m) => `footer ${m.slot}`, onConfirm, { onClose });

describe('the slot picker listing', () => {
  it('lists every slot in order with its number, chip and name as text', async () => {
    bridge.metas[3] = { slot: 3, exists: true, name: '<img src=x onerror=alert(1)>', color: 0x07e0 };
    bridge.metas[5] = { slot: 5, exists: true, name: '', color: 0x001f };
    await open();
    expect(bridge.argsOf('preset_meta_read').map((a) => a.slot)).toEqual([...Array(128).keys()]);
    const listed = rows();
    expect(listed).toHaveLength(128);
    const cells = (i: number) => [...listed[i]!.cells].map((c) => c.textContent);
    expect(cells(0)).toEqual(['000', '', 'Preset 000', 'BANK A-C']);
    expect(cells(3)).toEqual(['003', '', '<img src=x onerror=alert(1)>', 'BANK B-C']);
    expect(listed[3]!.querySelector('img')).toBeNull();
    expect(cells(5)[2]).toBe('(unnamed)');
    expect(cells(127)).toEqual(['127', '', '(empty)', '']);
    expect(listed[127]!.querySelector<HTMLElement>('.color-chip')!.style.backgroundColor).toBe('transparent');
    expect(listed[5]!.querySelector<HTMLElement>('.color-chip')!.style.backgroundColor).not.toBe('transparent');
    expect(text('saveas-status')).toBe('Click a row to select');
    expect(banks.meta.slotMetaCache.get(3)?.name).toBe('<img src=x onerror=alert(1)>');
  });

  it('puts each slot’s badges, as the library page shows them, in the last column', async () => {
    await open();
    expect(rows()[4]!.cells[3]!.textContent).toBe('BANK B-L');
    expect(rows()[4]!.cells[3]!.classList.contains('slot-badges')).toBe(true);
    expect(banks.state.bankState.bankAssign).toEqual({ current_bank: 0, assigns: [0, 1, 2, 3, 4, 5, 6, 7, 8] });
  });

  it('stops at a slot that fails, keeping the rows before it selectable', async () => {
    bridge.failing.set('preset_meta_read', (a) => (a.slot === 37 ? 'device replied status 3' : null));
    await open();
    expect(rows()).toHaveLength(37);
    expect(text('saveas-status')).toBe('load failed at slot 37');
    expect(logLinesOldestFirst()).toContain('preset_meta_read (slot 37) failed: device replied status 3');
    rows()[36]!.click();
    expect(button('saveas-write').disabled).toBe(false);
    expect(text('saveas-confirm-label')).toBe('footer 36');
  });

  it('takes a reply of the wrong shape as a failed slot', async () => {
    bridge.metas[2] = { slot: 2, exists: true, name: 7, color: 0 } as never;
    await open();
    expect(rows()).toHaveLength(2);
    expect(text('saveas-status')).toBe('load failed at slot 2');
  });

  it('can be closed and opened again after a failure, and then lists everything', async () => {
    bridge.failing.set('preset_meta_read', 'timeout');
    await open();
    expect(text('saveas-status')).toBe('load failed at slot 0');
    button('saveas-cancel').click();
    expect(document.getElementById('saveas-modal')!.hidden).toBe(true);
    bridge.failing.clear();
    await open();
    expect(rows()).toHaveLength(128);
  });
});

describe('generations', () => {
  it('keeps a few reads asked for ahead of the one awaited, and no more', async () => {
    bridge.holding.add('preset_meta_read');
    const listing = open();
    await step();
    expect(bridge.argsOf('preset_meta_read').map((a) => a.slot)).toEqual([...Array(CALLS_AHEAD + 1).keys()]);
    bridge.release('preset_meta_read');
    await step();
    expect(rows()).toHaveLength(1);
    expect(bridge.argsOf('preset_meta_read')).toHaveLength(CALLS_AHEAD + 2);
    bridge.holding.clear();
    while (bridge.heldCount('preset_meta_read') > 0) bridge.release('preset_meta_read');
    await listing;
    expect(rows()).toHaveLength(128);
  });

  it('a close stops the listing at the read awaited, whose answer still reaches the cache', async () => {
    bridge.holding.add('preset_meta_read');
    const listing = open();
    await step();
    bridge.metas[0]!.name = 'NEWER';
    banks.picker.closeSlotPicker();
    bridge.release('preset_meta_read');
    await listing;
    // Only the reads already asked for ahead are left behind.
    expect(bridge.argsOf('preset_meta_read')).toHaveLength(CALLS_AHEAD + 1);
    expect(rows()).toHaveLength(0);
    expect(banks.meta.slotMetaCache.get(0)?.name).toBe('NEWER');
  });

  it('an older listing writes neither its rows nor its failure into a newer opening', async () => {
    bridge.holding.add('preset_meta_read');
    const first = open();
    await step();
    const second = open();
    await step();
    let failedOnce = false;
    bridge.failing.set('preset_meta_read', (a) => {
      if (a.slot !== 0 || failedOnce) return null;
      failedOnce = true;
      return 'late failure';
    });
    // The first opening's read fails late; the second's are still waiting.
    bridge.release('preset_meta_read');
    await first;
    expect(text('saveas-status')).toBe('loading 0/128…');
    expect(logLinesOldestFirst()).toContain('preset_meta_read (slot 0) failed: late failure');
    bridge.failing.clear();
    bridge.holding.clear();
    // The first opening's reads asked ahead answer too, into nothing.
    while (bridge.heldCount('preset_meta_read') > 0) bridge.release('preset_meta_read');
    await second;
    expect(rows()).toHaveLength(128);
    expect(text('saveas-status')).toBe('Click a row to select');
  });

  it('opening again drops the old close callback without running it', async () => {
    const firstClose = vi.fn();
    await open(vi.fn(), firstClose);
    const secondClose = vi.fn();
    await open(vi.fn(), secondClose);
    button('saveas-cancel').click();
    expect(firstClose).not.toHaveBeenCalled();
    expect(secondClose).toHaveBeenCalledWith(null);
  });
});

describe('choosing', () => {
  it('takes a row and then the confirm button; the close callback runs before the confirm callback', async () => {
    const order: string[] = [];
    const onConfirm = vi.fn((m) => order.push(`confirm ${m.slot}`));
    const onClose = vi.fn((m) => order.push(`close ${m?.slot}`));
    await open(onConfirm, onClose);
    expect(button('saveas-write').disabled).toBe(true);
    rows()[9]!.click();
    rows()[10]!.click();
    expect(rows().filter((r) => r.classList.contains('selected'))).toEqual([rows()[10]]);
    button('saveas-write').click();
    expect(order).toEqual(['close 10', 'confirm 10']);
    expect(document.getElementById('saveas-modal')!.hidden).toBe(true);
  });

  it('reopening clears the selection and the footer label', async () => {
    await open();
    rows()[1]!.click();
    await open();
    expect(button('saveas-write').disabled).toBe(true);
    expect(text('saveas-confirm-label')).toBe('');
    expect(banks.picker.picker.selection).toBeNull();
  });

  it('closes on the darkened backdrop, never on a click inside the box', async () => {
    const onClose = vi.fn();
    await open(vi.fn(), onClose);
    document.querySelector<HTMLElement>('#saveas-modal .modal-box')!.click();
    expect(onClose).not.toHaveBeenCalled();
    document.getElementById('saveas-modal')!.click();
    expect(onClose).toHaveBeenCalledWith(null);
  });
});

describe('the picker dropped under a bank cell', () => {
  function lay(cellRect: { left: number; top: number; width: number; height: number }, boxWidth: number): void {
    const cell = document.querySelector<HTMLElement>('#bank-grid .bank-cell[data-bank="1"][data-fs="R"]')!;
    cell.getBoundingClientRect = () =>
      ({ ...cellRect, right: cellRect.left + cellRect.width, bottom: cellRect.top + cellRect.height }) as DOMRect;
    const box = document.querySelector<HTMLElement>('#saveas-modal .modal-box')!;
    Object.defineProperty(box, 'offsetWidth', { configurable: true, value: boxWidth });
  }
  const spot = () => {
    const style = document.getElementById('saveas-modal')!.style;
    return ['--spot-x', '--spot-y', '--spot-w', '--spot-h', '--drop-left', '--drop-top'].map((v) => style.getPropertyValue(v));
  };

  it.each([
    ['ends at the cell’s right edge', 900, ['500px', '100px', '400px', '24px', '480px', '130px']],
    ['keeps 16 px free at the window’s right edge', 1195, ['795px', '100px', '400px', '24px', '764px', '130px']],
  ])('%s, and follows the cell when the window scrolls or resizes', async (_what, left, expected) => {
    Object.defineProperty(window, 'innerWidth', { configurable: true, value: 1200 });
    lay({ left: 100, top: 100, width: 400, height: 24 }, 420);
    const opening = banks.grid.openBankPicker(1, { label: 'R', pos: 2 });
    await opening;
    lay({ left: left - 400, top: 100, width: 400, height: 24 }, 420);
    window.dispatchEvent(new Event('resize'));
    expect(spot()).toEqual(expected);
    lay({ left: left - 400, top: 40, width: 400, height: 24 }, 420);
    document.querySelector('.modal-list')!.dispatchEvent(new Event('scroll'));
    expect(spot()[5]).toBe('70px');
  });
});
