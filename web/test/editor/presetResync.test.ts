// The pedal changes preset by itself and its sound cannot be read: the page
// says so over the editor, tries again as the connect does, and saves nothing
// from the previous sound until a read succeeds.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PedalBridge, connectBanks, imageOf, rows, step, type Banks } from '../banks/bankFixture';
import { button, fakeClock, logLinesOldestFirst, text } from '../support';

const flash = { count: 0 };

let bridge: PedalBridge;
let banks: Banks;

const ON_SCREEN = imageOf(3);
const PLAYED = imageOf(9);

beforeEach(async () => {
  fakeClock();
  bridge = new PedalBridge();
  bridge.buffer = ON_SCREEN.slice();
  banks = await connectBanks(bridge);
  const header = await import('../../src/main/history/header');
  flash.count = 0;
  // Counts the header's flashes as they start.
  const classes = document.getElementById('app-header')!.classList;
  const add = classes.add.bind(classes);
  vi.spyOn(classes, 'add').mockImplementation((...tokens: string[]) => {
    if (tokens.includes('flash')) flash.count++;
    add(...tokens);
  });
  banks.editState.editingSlot = 3;
  header.renderHeader();
});
afterEach(() => {
  vi.useRealTimers();
  delete window.__VESPARO_BRIDGE__;
});

const note = () => document.getElementById('unread-note')!;
const reads = () => bridge.commands().filter((c) => c === 'edit_buffer_read').length;

/** The pedal now plays slot 9, and its edit buffer cannot be read. */
function pedalChangesPresetUnread(): void {
  bridge.buffer = PLAYED.slice();
  bridge.failing.set('edit_buffer_read', 'timeout waiting for reply');
  bridge.emit('hid://preset-change', { slot: 9, cause: 0 });
}

describe('a failed re-read after the pedal changed preset', () => {
  it('is said over the editor, tried five more times 400 ms apart, and blocks every save until a read succeeds', async () => {
    pedalChangesPresetUnread();
    await step();
    expect(note().hidden).toBe(false);
    expect(note().textContent).toBe(
      'The pedal changed preset, but its sound could not be read (timeout waiting for reply). Trying again… ' +
        'Until it is read, the sound shown is the previous one and nothing is saved from it.',
    );
    expect(button('hdr-saveas').disabled).toBe(true);
    for (let retry = 1; retry <= 5; retry++) await step(400);
    await step(2000);
    expect(reads()).toBe(6);
    expect(
      logLinesOldestFirst()
        .filter((l) => l.startsWith('edit_buffer_read failed'))
        .at(-1),
    ).toBe('edit_buffer_read failed [0xC1 resync retry 5]: timeout waiting for reply');
    expect(note().textContent).toMatch(
      /^The pedal changed preset, but its sound could not be read \(timeout waiting for reply\)\. The sound shown is the previous one;/,
    );
    expect(banks.editState.editBuffer).toEqual(ON_SCREEN);
    expect(flash.count).toBe(1);

    // A save that gets past the header: the picker opened by another road, confirmed.
    await banks.saveAs.openSaveAs();
    await step();
    rows()[40]!.click();
    button('saveas-write').click();
    await step();
    expect(bridge.argsOf('preset_write')).toEqual([]);
    expect(logLinesOldestFirst()).toContain(
      'save refused (slot 40): the pedal changed preset and its sound has not been read since (the page shows the previous sound)',
    );
    expect(document.getElementById('page-notice')!.hidden).toBe(false);
    expect(text('page-notice-text')).toBe(
      'Save to slot 40 failed: the pedal changed preset and its sound has not been read since (the page shows the previous sound)',
    );

    // The next change is read: the note goes, and saves write what the pedal plays.
    bridge.failing.delete('edit_buffer_read');
    bridge.emit('hid://preset-change', { slot: 9, cause: 0 });
    await step();
    expect(note().hidden).toBe(true);
    expect(button('hdr-saveas').disabled).toBe(false);
    await banks.saveAs.openSaveAs();
    await step();
    rows()[40]!.click();
    button('saveas-write').click();
    await step();
    expect(bridge.argsOf('preset_write')).toEqual([{ slot: 40, vps: PLAYED }]);
  });

  it('goes away when a retry succeeds, and the header flashes once after it', async () => {
    let failures = 2;
    bridge.buffer = PLAYED.slice();
    bridge.failing.set('edit_buffer_read', () => (failures-- > 0 ? 'timeout waiting for reply' : null));
    bridge.emit('hid://preset-change', { slot: 9, cause: 0 });
    await step();
    expect(note().hidden).toBe(false);
    expect(flash.count).toBe(0);
    await step(400);
    await step(400);
    expect(reads()).toBe(3);
    expect(banks.editState.editBuffer).toEqual(PLAYED);
    expect(note().hidden).toBe(true);
    expect(banks.sound.soundModel.trust).toBe('in-step');
    expect(flash.count).toBe(1);
    await step(5000);
    expect(reads()).toBe(3);
  });

  it('stops retrying when the connection ends', async () => {
    pedalChangesPresetUnread();
    await step();
    banks.editBuffer.resetSessionState();
    await step(5000);
    expect(reads()).toBe(1);
    expect(note().hidden).toBe(true);
  });

  it('keeps a read already under way from counting as the new sound', async () => {
    bridge.holding.add('edit_buffer_read');
    const earlier = banks.editBuffer.readEditBuffer('undo');
    await step();
    pedalChangesPresetUnread();
    await step();
    bridge.failing.delete('edit_buffer_read');
    bridge.buffer = ON_SCREEN.slice(); // what the earlier read had been sent to fetch
    bridge.release('edit_buffer_read');
    // Sent to fetch the sound before the change: it is neither shown nor trusted.
    expect(await earlier).toBe(false);
    expect(banks.editState.editBuffer).toEqual(ON_SCREEN);
    expect(banks.sound.soundModel.trust).toBe('unread');
    bridge.failing.set('edit_buffer_read', 'timeout waiting for reply');
    bridge.holding.clear();
    bridge.release('edit_buffer_read');
    await step(5000);
    expect(banks.sound.soundModel.trust).toBe('unread');
    expect(button('hdr-saveas').disabled).toBe(true);
  });
});

describe('the library saves', () => {
  it('refuse the previous sound while the pedal’s is unread', async () => {
    const library = await import('../../src/main/history/librarySave');
    pedalChangesPresetUnread();
    await step(5000);
    expect(await library.saveToLibrary()).toBeNull();
    expect(await library.overwriteLibraryFile('MINE.vps')).toBe(false);
    expect(bridge.commands().filter((c) => c.startsWith('library_'))).toEqual([]);
    expect(logLinesOldestFirst().filter((l) => l.includes('refused'))).toEqual([
      'library save refused: the pedal changed preset and its sound has not been read since (the page shows the previous sound)',
      'library overwrite refused: the pedal changed preset and its sound has not been read since (the page shows the previous sound)',
    ]);
  });
});

describe('a connect whose first sync fails', () => {
  it('shows the read’s error beside “Press Connect to sync”, until a read succeeds or the session ends', async () => {
    banks.editBuffer.resetSessionState();
    const reason = document.getElementById('editor-offline-reason')!;
    expect(reason.hidden).toBe(true);
    bridge.failing.set('edit_buffer_read', 'EDIT_BUFFER_READ response too short: 12 < 259');
    await banks.editBuffer.readEditBuffer('initial sync', true);
    expect(reason.parentElement!.id).toBe('editor-offline-note');
    expect(reason.hidden).toBe(false);
    expect(text('editor-offline-reason')).toBe(
      "The pedal's sound could not be read: EDIT_BUFFER_READ response too short: 12 < 259",
    );
    banks.editBuffer.resetSessionState();
    expect(reason.hidden).toBe(true);
    await banks.editBuffer.readEditBuffer('initial sync', true);
    bridge.failing.delete('edit_buffer_read');
    await banks.editBuffer.readEditBuffer('initial sync retry 1', true);
    expect(reason.hidden).toBe(true);
  });
});
