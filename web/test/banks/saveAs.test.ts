import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PedalBridge, connectBanks, imageOf, rows, step, type Banks } from './bankFixture';
import { button, el, fakeClock, text } from '../support';

// The library's saves stand in.
vi.mock('../../src/main/history/librarySave');

let bridge: PedalBridge;
let banks: Banks;
let saveToLibrary: ReturnType<typeof vi.fn<() => Promise<string | null>>>;
let overwriteLibraryFile: ReturnType<typeof vi.fn<(file: string) => Promise<boolean>>>;

beforeEach(async () => {
  fakeClock();
  bridge = new PedalBridge();
  bridge.buffer = imageOf(7);
  banks = await connectBanks(bridge);
  const library = await import('../../src/main/history/librarySave');
  saveToLibrary = vi.mocked(library.saveToLibrary);
  overwriteLibraryFile = vi.mocked(library.overwriteLibraryFile);
  saveToLibrary.mockReset().mockResolvedValue('/lib/NEW.vps');
  overwriteLibraryFile.mockReset().mockResolvedValue(true);
  vi.advanceTimersByTime(10_000);
});
afterEach(() => {
  vi.useRealTimers();
  delete window.__VESPARO_BRIDGE__;
});

const modalShown = () => !document.getElementById('saveas-modal')!.hidden;

async function openSaveAs(): Promise<void> {
  button('hdr-saveas').disabled = false;
  button('hdr-saveas').click();
  await step();
}

describe('Save As', () => {
  it('writes the sound into the chosen slot after the row and the confirm button', async () => {
    await openSaveAs();
    expect(text('saveas-title')).toBe('Save As — choose a slot to overwrite');
    expect(button('saveas-write').textContent).toBe('Overwrite');
    rows()[42]!.click();
    expect(text('saveas-confirm-label')).toBe('Overwrite slot 42 “Preset 042”:');
    button('saveas-write').click();
    await step();
    expect(bridge.argsOf('preset_write')).toEqual([{ slot: 42, vps: imageOf(7) }]);
    expect(modalShown()).toBe(false);
  });

  it.each([
    ['an existing slot without a name', { slot: 5, exists: true, name: '', color: 1 }, 'Overwrite slot 5 “(unnamed)”:'],
    ['an empty slot', { slot: 121, exists: false, name: '', color: 0 }, 'Overwrite slot 121 “(unnamed)”:'],
  ])('names %s “(unnamed)” in the footer', async (_what, meta, footer) => {
    bridge.metas[meta.slot] = meta;
    await openSaveAs();
    rows()[meta.slot]!.click();
    expect(text('saveas-confirm-label')).toBe(footer);
  });

  it('does nothing without an edit buffer', async () => {
    banks.editState.editBuffer = null;
    await banks.saveAs.openSaveAs();
    expect(modalShown()).toBe(false);
  });

  it('shows Overwrite <file> only with a library file, and Save to Library always', async () => {
    await openSaveAs();
    expect(button('saveas-to-lib').hidden).toBe(false);
    expect(button('saveas-overwrite-lib').hidden).toBe(true);
    expect(button('saveas-audition').hidden).toBe(true);
    banks.editState.loadedLibraryFile = 'PAD.vps';
    await openSaveAs();
    expect(button('saveas-overwrite-lib').hidden).toBe(false);
    expect(button('saveas-overwrite-lib').textContent).toBe('Overwrite PAD.vps');
  });
});

describe('the library buttons', () => {
  it('saves to the library in one press, shows "Saved ✓" and closes 700 ms later', async () => {
    await openSaveAs();
    button('saveas-to-lib').click();
    await step();
    expect(saveToLibrary).toHaveBeenCalledTimes(1);
    expect(button('saveas-to-lib').textContent).toBe('Saved ✓');
    await step(699);
    expect(modalShown()).toBe(true);
    await step(1);
    expect(modalShown()).toBe(false);
  });

  it('shows "save failed" and stays open when the library save fails', async () => {
    saveToLibrary.mockResolvedValueOnce(null);
    await openSaveAs();
    button('saveas-to-lib').click();
    await step(2000);
    expect(button('saveas-to-lib').textContent).toBe('save failed');
    expect(button('saveas-to-lib').disabled).toBe(false);
    expect(modalShown()).toBe(true);
  });

  it('closes after "Saved ✓" only the opening that saved, not one opened meanwhile', async () => {
    await openSaveAs();
    button('saveas-to-lib').click();
    await step(300);
    button('saveas-cancel').click();
    await openSaveAs();
    await step(1000);
    expect(modalShown()).toBe(true);
  });

  it('lets a save answered after the picker was closed and opened again touch nothing of the new opening', async () => {
    let answer: (path: string) => void = () => {};
    saveToLibrary.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    await openSaveAs();
    button('saveas-to-lib').click();
    button('saveas-cancel').click();
    await openSaveAs();
    answer('/lib/LATE.vps');
    await step(1000);
    expect(modalShown()).toBe(true);
    expect(button('saveas-to-lib').textContent).toBe('Save to Library');
    expect(button('saveas-to-lib').disabled).toBe(false);
  });

  it('overwrites the library file on a second press within 4,000 ms; the label returns at 4,200 ms', async () => {
    banks.editState.loadedLibraryFile = 'PAD.vps';
    await openSaveAs();
    const owLib = button('saveas-overwrite-lib');
    owLib.click();
    await step();
    expect(owLib.textContent).toBe('Press again to overwrite PAD.vps');
    expect(overwriteLibraryFile).not.toHaveBeenCalled();
    await step(4199);
    expect(owLib.textContent).toBe('Press again to overwrite PAD.vps');
    await step(1);
    expect(owLib.textContent).toBe('Overwrite PAD.vps');
  });

  it.each([
    [3999, 1],
    [4000, 1],
    [4001, 0],
  ])('a second press %i ms after the first writes %i time(s)', async (gap, writes) => {
    banks.editState.loadedLibraryFile = 'PAD.vps';
    await openSaveAs();
    button('saveas-overwrite-lib').click();
    await step(gap);
    button('saveas-overwrite-lib').click();
    await step();
    expect(overwriteLibraryFile).toHaveBeenCalledTimes(writes);
    if (writes) expect(overwriteLibraryFile).toHaveBeenCalledWith('PAD.vps');
    else expect(button('saveas-overwrite-lib').textContent).toBe('Press again to overwrite PAD.vps');
  });

  it('a failed overwrite reads "save failed" until the arming press’s label timer puts the name back', async () => {
    overwriteLibraryFile.mockResolvedValueOnce(false);
    banks.editState.loadedLibraryFile = 'PAD.vps';
    await openSaveAs();
    const owLib = button('saveas-overwrite-lib');
    owLib.click();
    await step(1000);
    owLib.click();
    await step();
    expect(owLib.textContent).toBe('save failed');
    expect(owLib.disabled).toBe(false);
    await step(3200);
    expect(owLib.textContent).toBe('Overwrite PAD.vps');
  });
});

describe('a preset change on the pedal while the picker is open', () => {
  const notice = () => (el('page-notice').hidden ? null : text('page-notice-text'));

  /** Save As opens over slot 7's edited sound; then the pedal plays slot 9. */
  async function pedalChangesUnderThePicker(): Promise<void> {
    banks.editState.loadedLibraryFile = 'PAD.vps';
    await openSaveAs();
    bridge.buffer = imageOf(9);
    bridge.emit('hid://preset-change', { slot: 9, cause: 0 });
    await step();
    expect(banks.editState.editBuffer).toEqual(imageOf(9));
  }

  it.each([
    ['Overwrite into a slot', () => (rows()[120]!.click(), button('saveas-write').click()), 'Save to slot 120'],
    ['Save to Library', () => button('saveas-to-lib').click(), 'Save to the library'],
    [
      'Overwrite <file>',
      () => (button('saveas-overwrite-lib').click(), button('saveas-overwrite-lib').click()),
      'Overwrite “PAD.vps”',
    ],
  ])('%s stores nothing and says why', async (_, press, action) => {
    await pedalChangesUnderThePicker();
    press();
    await step();
    expect(bridge.argsOf('preset_write')).toEqual([]);
    expect(saveToLibrary).not.toHaveBeenCalled();
    expect(overwriteLibraryFile).not.toHaveBeenCalled();
    expect(notice()).toBe(`${action} failed: the pedal changed preset while the picker was open`);
  });

  it('also when the change comes after the press, while the save waits its turn behind another write', async () => {
    const queue = await import('../../src/main/editor/imageWriteQueue');
    await openSaveAs();
    rows()[120]!.click();
    bridge.holding.add('edit_buffer_write');
    void queue.enqueueImageWrite({ image: imageOf(7), reason: 'quick apply' });
    await step();
    button('saveas-write').click();
    bridge.buffer = imageOf(9);
    bridge.emit('hid://preset-change', { slot: 9, cause: 0 });
    bridge.holding.clear();
    bridge.release('edit_buffer_write');
    await step(3000);
    expect(bridge.argsOf('preset_write')).toEqual([]);
    expect(notice()).toBe('Save to slot 120 failed: the pedal changed preset while the picker was open');
  });

  it('a picker opened after the change saves what the pedal now plays', async () => {
    await pedalChangesUnderThePicker();
    button('saveas-cancel').click();
    await openSaveAs();
    rows()[120]!.click();
    button('saveas-write').click();
    await step();
    expect(bridge.argsOf('preset_write')).toEqual([{ slot: 120, vps: imageOf(9) }]);
  });
});
