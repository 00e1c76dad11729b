import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PedalBridge, cell, connectBanks, imageOf, rows, step, type Banks } from './bankFixture';
import { withPresetName } from '../../src/main/preset/presetImage';
import { button, dialogShown, el, fakeClock, logLinesOldestFirst, text } from '../support';

let bridge: PedalBridge;
let banks: Banks;
let statusByte = 0x80;

/** The pedal's status byte, as every scope frame brings it (a grid redraw waits for the next). */
function status(byte: number): void {
  statusByte = byte;
  banks.status.applyStatusByte(byte);
}

// The user's own sound: slot 12's image with edits not saved anywhere.
const EDITED = imageOf(12).map((b, i) => (i === 30 ? 99 : b));

beforeEach(async () => {
  fakeClock();
  bridge = new PedalBridge();
  bridge.table = { current_bank: 0, assigns: [12, 11, 13, 20, 21, 22, 23, 24, 25] };
  bridge.buffer = imageOf(12);
  banks = await connectBanks(bridge);
});
afterEach(() => {
  vi.useRealTimers();
  delete window.__VESPARO_BRIDGE__;
});

/** Slot 12 plays on switch C with unsaved edits, in the pedal and the page alike. */
function playingTwelveOnCWithEdits(): void {
  banks.editState.editingSlot = 12;
  status(0x81);
  bridge.buffer = EDITED.slice();
  banks.editState.editBuffer = EDITED.slice();
}

async function openOn(bank: number, fs: string): Promise<void> {
  cell(bank, fs).parentElement!.querySelector<HTMLButtonElement>('.bank-assign')!.click();
  await step();
}

async function audition(slot: number): Promise<void> {
  banks.status.applyStatusByte(statusByte);
  rows()[slot]!.click();
  button('saveas-audition').click();
  await step();
}

/** No switch, no bypass and no slot known; the sound came from a library file, renamed since. */
async function auditionOverLibrarySound(): Promise<void> {
  banks.editState.editingSlot = null;
  status(0x83);
  banks.editState.loadedLibraryFile = 'LEAD.vps';
  banks.editState.pendingName = 'MY LEAD';
  await openOn(0, 'L');
  await audition(40);
}

async function closeAndSettle(how: 'saveas-cancel' | 'saveas-write'): Promise<void> {
  bridge.calls.length = 0;
  button(how).click();
  await step();
  await step(2000);
}

const LOST = 'no response to request 0x14 (SEQ 9)';
const notice = () => (el('page-notice').hidden ? null : text('page-notice-text'));
const pressUndo = () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', ctrlKey: true }));

/** An audition over unsaved edits, closed with Cancel while the pedal refuses the write-back. */
async function cancelWithWriteBackFailing(fails: (args: Record<string, unknown>) => string | null): Promise<void> {
  playingTwelveOnCWithEdits();
  await openOn(0, 'R');
  await audition(40);
  bridge.failing.set('edit_buffer_write', fails);
  await closeAndSettle('saveas-cancel');
}

describe('an audition', () => {
  it('recalls the chosen slot on the cell’s switch and says so in the picker', async () => {
    playingTwelveOnCWithEdits();
    bridge.metas[40]!.name = '';
    await openOn(0, 'R');
    expect(button('saveas-audition').hidden).toBe(false);
    expect(button('saveas-audition').disabled).toBe(true);
    await audition(40);
    expect(bridge.argsOf('preset_recall')).toEqual([{ slot: 40, footswitch: 2 }]);
    expect(text('saveas-status')).toBe('Auditioning slot 40 “(unnamed)” — Assign to keep it, or close to go back');
    expect(banks.editState.editBuffer).toEqual(imageOf(40));
  });

  it('assigned as auditioned keeps playing: nothing is recalled or written back, the cell gets the slot', async () => {
    playingTwelveOnCWithEdits();
    await openOn(0, 'R');
    await audition(40);
    await closeAndSettle('saveas-write');
    expect(bridge.commands()).toEqual(['bank_assign_write']);
    expect(bridge.argsOf('bank_assign_write')).toEqual([{ currentBank: 255, assigns: [12, 11, 40, 20, 21, 22, 23, 24, 25] }]);
    expect(bridge.buffer).toEqual(imageOf(40));
    expect(logLinesOldestFirst()).toContain('AUDITION → そのまま Assign 確定(slot 40)');
  });

  it('cancelled after two slots, brings back slot 12 on C and the unsaved sound, shown as unsaved', async () => {
    playingTwelveOnCWithEdits();
    await openOn(0, 'R');
    await audition(40);
    await audition(41);
    await closeAndSettle('saveas-cancel');
    expect(bridge.commands()).toEqual([
      'preset_recall',
      'edit_buffer_read',
      'preset_read',
      'bank_assign_write',
      'edit_buffer_write',
      'edit_buffer_read',
    ]);
    expect(bridge.argsOf('preset_recall')).toEqual([{ slot: 12, footswitch: 1 }]);
    expect(bridge.argsOf('bank_assign_write')).toEqual([{ currentBank: 255, assigns: [12, 11, 13, 20, 21, 22, 23, 24, 25] }]);
    expect(bridge.buffer).toEqual(EDITED);
    expect(banks.editState.editBuffer).toEqual(EDITED);
    expect(banks.isDirty()).toBe(true);
    expect(logLinesOldestFirst().at(-1)).toBe('AUDITION 終了(Assign せずクローズ) → 試聴前の状態へ復元');
  });

  it('on the playing switch with a library sound, recalls slot 12 on C, leaves the table, and puts the file link back', async () => {
    banks.editState.editingSlot = 12;
    status(0x81);
    banks.editState.loadedLibraryFile = 'PAD.vps';
    banks.editState.baselineImage = imageOf(5);
    bridge.buffer = imageOf(5);
    banks.editState.editBuffer = imageOf(5);
    await openOn(0, 'C');
    await audition(40);
    expect(banks.editState.loadedLibraryFile).toBeNull();
    await closeAndSettle('saveas-cancel');
    expect(bridge.commands()).toEqual([
      'preset_recall',
      'edit_buffer_read',
      'preset_read',
      'edit_buffer_write',
      'edit_buffer_read',
    ]);
    expect(bridge.argsOf('preset_recall')).toEqual([{ slot: 12, footswitch: 1 }]);
    expect(bridge.buffer).toEqual(imageOf(5));
    expect(banks.editState.loadedLibraryFile).toBe('PAD.vps');
  });

  it('from a bypassed pedal, recalls the bypassed switch’s slot and bypasses again', async () => {
    banks.editState.editingSlot = null;
    status(0x80 | 0x04 | 0x00);
    await openOn(1, 'R');
    await audition(40);
    await closeAndSettle('saveas-cancel');
    expect(bridge.argsOf('preset_recall')).toEqual([{ slot: 11, footswitch: 0 }]);
    expect(bridge.argsOf('engage_ctrl')).toEqual([{ engage: false }]);
    expect(bridge.commands()).toContain('bank_assign_write');
  });

  it('from a bypassed pedal whose firmware cannot bypass remotely, stays engaged and says so', async () => {
    bridge.failing.set('engage_ctrl', 'device replied status 0x01 (Unsupported)');
    status(0x84);
    await openOn(0, 'L');
    await audition(40);
    await closeAndSettle('saveas-cancel');
    expect(logLinesOldestFirst()).toContain(
      'audition revert: このファームは ENGAGE_CTRL(0x1A) 非対応のためバイパスへは戻せません(本体で踏んでバイパスしてください)',
    );
    expect(logLinesOldestFirst().at(-1)).toBe('AUDITION 終了(Assign せずクローズ) → 試聴前の状態へ復元');
  });

  it('with no switch, no bypass and no slot known, recalls nothing and writes the library sound, its file and name back', async () => {
    await auditionOverLibrarySound();
    await closeAndSettle('saveas-cancel');
    expect(bridge.commands()).toEqual(['bank_assign_write', 'edit_buffer_write', 'edit_buffer_read']);
    expect(banks.editState.loadedLibraryFile).toBe('LEAD.vps');
    expect(banks.editState.pendingName).toBe('MY LEAD');
  });

  it('is given up when the player steps on a footswitch: the picker stays, and closing changes nothing', async () => {
    playingTwelveOnCWithEdits();
    await openOn(0, 'R');
    await audition(40);
    bridge.emit('hid://preset-change', { slot: 23, cause: 0 });
    await step();
    expect(document.getElementById('saveas-modal')!.hidden).toBe(false);
    expect(text('saveas-status')).toBe('Click a row to select');
    await closeAndSettle('saveas-cancel');
    expect(bridge.commands()).toEqual([]);
  });

  it('is not given up by the pedal’s report of a recall over the link', async () => {
    playingTwelveOnCWithEdits();
    await openOn(0, 'R');
    await audition(40);
    bridge.emit('hid://preset-change', { slot: 40, cause: 2 });
    expect(banks.audition.audition.active).not.toBeNull();
  });

  it('blocks undo while it runs', async () => {
    playingTwelveOnCWithEdits();
    await openOn(0, 'R');
    expect(banks.editState.auditioning).toBe(false);
    await audition(40);
    expect(banks.editState.auditioning).toBe(true);
  });

  it('is refused in sample mode without sending anything', async () => {
    playingTwelveOnCWithEdits();
    await openOn(0, 'R');
    status(0x89);
    bridge.calls.length = 0;
    await audition(40);
    expect(bridge.commands()).toEqual([]);
    expect(logLinesOldestFirst().at(-1)).toBe('本体サンプル編集中は試聴できません(RECALL がサンプル画面と衝突)');
  });
});

describe('the restore', () => {
  it('still writes the unsaved sound back when its recall fails', async () => {
    playingTwelveOnCWithEdits();
    await openOn(0, 'R');
    await audition(40);
    bridge.failing.set('preset_recall', 'timeout');
    await closeAndSettle('saveas-cancel');
    expect(logLinesOldestFirst()).toContain('audition revert failed: timeout');
    expect(bridge.commands()).toContain('edit_buffer_write');
    expect(bridge.buffer).toEqual(EDITED);
    expect(banks.isDirty()).toBe(true);
  });

  it('still writes the unsaved sound back when its table write fails', async () => {
    playingTwelveOnCWithEdits();
    await openOn(0, 'R');
    await audition(40);
    bridge.failing.set('bank_assign_write', 'timeout');
    await closeAndSettle('saveas-cancel');
    expect(bridge.buffer).toEqual(EDITED);
  });

  it('writes the sound back only after the resync read of its own recall has answered', async () => {
    playingTwelveOnCWithEdits();
    await openOn(0, 'R');
    await audition(40);
    bridge.holding.add('edit_buffer_read');
    bridge.calls.length = 0;
    button('saveas-cancel').click();
    await step(3000);
    expect(bridge.commands()).toEqual(['preset_recall', 'edit_buffer_read']);
    bridge.holding.clear();
    bridge.release('edit_buffer_read');
    await step();
    expect(bridge.commands()).toEqual([
      'preset_recall',
      'edit_buffer_read',
      'preset_read',
      'bank_assign_write',
      'edit_buffer_write',
      'edit_buffer_read',
    ]);
    expect(banks.isDirty()).toBe(true);
  });

  it('goes on after 1,500 ms when the pedal does not report its recall', async () => {
    playingTwelveOnCWithEdits();
    await openOn(0, 'R');
    await audition(40);
    bridge.reportsRecall = false;
    bridge.calls.length = 0;
    button('saveas-cancel').click();
    await step(1499);
    expect(bridge.commands()).toEqual(['preset_recall']);
    await step(1);
    expect(bridge.commands()).toContain('edit_buffer_write');
  });

  it('does nothing after the connection ended', async () => {
    playingTwelveOnCWithEdits();
    await openOn(0, 'R');
    await audition(40);
    banks.listeners.onDeviceClosed();
    await closeAndSettle('saveas-cancel');
    expect(bridge.commands()).toEqual([]);
  });
});

describe('a write-back of the user’s sound that does not go through', () => {
  it.each([
    ['left unanswered', LOST, `Putting your sound back after the audition not confirmed by the pedal: ${LOST}`],
    [
      'answered with an error',
      'device replied status 0x03 (CrcError)',
      'Putting your sound back after the audition failed: device replied status 0x03 (CrcError)',
    ],
  ])('%s: is said, and the sound is offered again until the pedal takes it', async (_, error, said) => {
    await cancelWithWriteBackFailing(() => error);
    expect(bridge.buffer).toEqual(imageOf(12));
    expect(notice()).toBe(said);
    expect(dialogShown()).toBe(true);
    expect(text('confirm-msg')).toBe(
      `Your sound was not put back after the audition: ${error}\nWrite it into the pedal again? Cancel keeps the sound the pedal plays now.`,
    );
    expect(text('confirm-ok')).toBe('Write again');

    // Still refused: said again, offered again.
    button('confirm-ok').click();
    await step(2000);
    expect(dialogShown()).toBe(true);
    expect(bridge.buffer).toEqual(imageOf(12));

    bridge.failing.delete('edit_buffer_write');
    button('confirm-ok').click();
    await step(2000);
    expect(bridge.buffer).toEqual(EDITED);
    expect(banks.editState.editBuffer).toEqual(EDITED);
    expect(banks.isDirty()).toBe(true);
    expect(notice()).toBeNull();
    expect(dialogShown()).toBe(false);
  });

  it.each([
    ['left unanswered, turned down with Cancel', LOST, () => button('confirm-cancel').click()],
    [
      'answered with an error, closed from the backdrop',
      'device replied status 0x03 (CrcError)',
      () => el('confirm-modal').click(),
    ],
  ])('%s: the pedal’s sound stays, and the user’s is one undo away', async (_, error, turnDown) => {
    await cancelWithWriteBackFailing(() => error);
    turnDown();
    await step(2000);
    expect(bridge.buffer).toEqual(imageOf(12));
    expect(banks.editState.editBuffer).toEqual(imageOf(12));
    expect(banks.isDirty()).toBe(false);

    bridge.failing.delete('edit_buffer_write');
    bridge.calls.length = 0;
    pressUndo();
    await step(2000);
    expect(bridge.commands()).toEqual(['edit_buffer_write', 'edit_buffer_read']);
    expect(bridge.buffer).toEqual(EDITED);
    expect(banks.editState.editBuffer).toEqual(EDITED);
    expect(banks.isDirty()).toBe(true);
    expect(notice()).toBeNull();
  });

  it('ends with the connection: the notice and the offer go, and nothing is kept', async () => {
    await cancelWithWriteBackFailing(() => LOST);
    expect(notice()).not.toBeNull();
    banks.listeners.onDeviceClosed();
    await step();
    expect(notice()).toBeNull();
    expect(dialogShown()).toBe(false);
    expect(banks.undo.undoHistory.undoStack).toEqual([]);
  });

  it('undone after Cancel, brings back the library file and the typed name with the sound', async () => {
    await auditionOverLibrarySound();
    bridge.failing.set('edit_buffer_write', 'device replied status 0x03 (CrcError)');
    await closeAndSettle('saveas-cancel');
    button('confirm-cancel').click();
    expect(banks.editState.loadedLibraryFile).toBeNull();

    bridge.failing.delete('edit_buffer_write');
    pressUndo();
    await step(2000);
    expect(bridge.buffer).toEqual(withPresetName(imageOf(12), 'MY LEAD'));
    expect(banks.editState.loadedLibraryFile).toBe('LEAD.vps');
    expect(banks.editState.pendingName).toBe('MY LEAD');
  });

  it('whose answer only was lost: the pedal read back holds the sound, and nothing more is asked', async () => {
    await cancelWithWriteBackFailing((args) => {
      bridge.buffer = (args.vps as number[]).slice();
      return LOST;
    });
    expect(banks.editState.editBuffer).toEqual(EDITED);
    expect(banks.isDirty()).toBe(true);
    expect(notice()).toBeNull();
    expect(dialogShown()).toBe(false);
  });
});

describe('a preset change made on the pedal', () => {
  const DROPPED = 'The pedal changed preset, so your unsaved sound was dropped; it cannot be undone.';
  const PLAYER = 0;
  const MIDI = 1;
  const PAGE_RECALL = 2;
  const PAGE_RESTORE = 3;
  const SAID: Record<string, string | null> = {
    nothing: null,
    'the drop': DROPPED,
    'the write-back': `Putting your sound back after the audition not confirmed by the pedal: ${LOST}`,
  };

  /** The pedal switches to slot 23 and reports it with `cause`; the page reads it. */
  async function pedalChangesTo23(cause: number): Promise<void> {
    bridge.buffer = imageOf(23);
    bridge.emit('hid://preset-change', { slot: 23, cause });
    await step(2000);
  }

  const keptLines = () => logLinesOldestFirst().filter((line) => line.startsWith('AUDITION: your sound is kept')).length;

  async function cleanTwelveOnC(): Promise<void> {
    banks.editState.editingSlot = 12;
    status(0x81);
  }

  async function keptOneUndoAway(): Promise<void> {
    await cancelWithWriteBackFailing(() => LOST);
    button('confirm-cancel').click();
    await step();
    expect(banks.undo.undoHistory.undoStack.map((s) => s.kind === 'buffer' && s.label)).toEqual(['audition']);
  }

  /** A library sound with no edits, which its file stores, offered again after a failed write-back. */
  async function librarySoundOffered(): Promise<void> {
    banks.editState.editingSlot = null;
    status(0x83);
    banks.editState.loadedLibraryFile = 'LEAD.vps';
    await openOn(0, 'L');
    await audition(40);
    bridge.failing.set('edit_buffer_write', LOST);
    await closeAndSettle('saveas-cancel');
    expect(dialogShown()).toBe(true);
  }

  async function librarySoundKeptOneUndoAway(): Promise<void> {
    await librarySoundOffered();
    button('confirm-cancel').click();
    await step();
    expect(banks.undo.undoHistory.undoStack.map((s) => s.kind === 'buffer' && s.label)).toEqual(['audition']);
  }

  async function offerStillOpen(): Promise<void> {
    await cancelWithWriteBackFailing(() => LOST);
    expect(dialogShown()).toBe(true);
  }

  async function auditionOverEdits(): Promise<void> {
    playingTwelveOnCWithEdits();
    await openOn(0, 'R');
    await audition(40);
  }

  async function auditionOverCleanSound(): Promise<void> {
    await cleanTwelveOnC();
    await openOn(0, 'R');
    await audition(40);
  }

  async function loadFromLibrary(): Promise<void> {
    const library = await import('../../src/main/manager/libraryList');
    await library.loadLibraryEntry({ file_name: 'LEAD.vps', path: '/library/LEAD.vps', vps: imageOf(60), modified_ms: 0 });
    await step();
    expect(bridge.buffer).toEqual(imageOf(60));
    expect(banks.isDirty()).toBe(false);
  }

  const headerSave = () => import('../../src/main/history/headerSave');

  async function libraryLoadOverEdits(): Promise<void> {
    playingTwelveOnCWithEdits();
    await loadFromLibrary();
  }

  async function libraryLoadOverCleanSound(): Promise<void> {
    await cleanTwelveOnC();
    await loadFromLibrary();
  }

  /** The edits are stored in their slot before the load replaces them. */
  async function libraryLoadOverSavedEdits(): Promise<void> {
    playingTwelveOnCWithEdits();
    await (await headerSave()).overwriteSlot(12);
    expect(banks.isDirty()).toBe(false);
    await loadFromLibrary();
  }

  async function setDefaultOverEdits(): Promise<void> {
    playingTwelveOnCWithEdits();
    await (await headerSave()).setDefaultSound();
    await step();
    expect(banks.undo.undoHistory.undoStack.map((s) => s.kind === 'buffer' && s.label)).toEqual(['default']);
  }

  it.each([
    { over: 'a clean sound', setUp: cleanTwelveOnC, cause: PLAYER, says: 'nothing' },
    { over: 'unsaved edits', setUp: async () => playingTwelveOnCWithEdits(), cause: PLAYER, says: 'the drop' },
    { over: 'unsaved edits, changed over MIDI', setUp: async () => playingTwelveOnCWithEdits(), cause: MIDI, says: 'the drop' },
    {
      over: 'unsaved edits, by the page’s own recall',
      setUp: async () => playingTwelveOnCWithEdits(),
      cause: PAGE_RECALL,
      says: 'nothing',
    },
    {
      over: 'the user’s sound kept one undo away after the audition’s Cancel',
      setUp: keptOneUndoAway,
      cause: PLAYER,
      says: 'the drop',
    },
    // The restore's own recall, reported after the restore stopped waiting for it.
    { over: 'the same, by the page’s own late recall', setUp: keptOneUndoAway, cause: PAGE_RESTORE, says: 'the drop' },
    { over: 'unsaved edits a library load kept one undo away', setUp: libraryLoadOverEdits, cause: PLAYER, says: 'the drop' },
    // A bank cell recalls at once over a clean sound: nothing asked what the history keeps.
    {
      over: 'the same, by the page’s own recall',
      setUp: libraryLoadOverEdits,
      cause: PAGE_RECALL,
      says: 'the drop',
    },
    { over: 'a clean sound a library load replaced', setUp: libraryLoadOverCleanSound, cause: PLAYER, says: 'nothing' },
    { over: 'saved edits a library load replaced', setUp: libraryLoadOverSavedEdits, cause: PLAYER, says: 'nothing' },
    // The default sound is unsaved itself; the page's recall asked about that one.
    { over: 'unsaved edits Set Default kept one undo away', setUp: setDefaultOverEdits, cause: PAGE_RECALL, says: 'the drop' },
    // Nothing unsaved went: the failed write-back's notice stays.
    { over: 'a library sound kept one undo away', setUp: librarySoundKeptOneUndoAway, cause: PLAYER, says: 'the write-back' },
    { over: 'the offer to write a library sound again', setUp: librarySoundOffered, cause: PLAYER, says: 'the write-back' },
    { over: 'the offer to write the user’s sound again still open', setUp: offerStillOpen, cause: PLAYER, says: 'the drop' },
    { over: 'an audition running over unsaved edits', setUp: auditionOverEdits, cause: PLAYER, says: 'the drop' },
    { over: 'an audition running over a clean sound', setUp: auditionOverCleanSound, cause: PLAYER, says: 'nothing' },
  ])('over $over: the page follows the pedal; the notice line says $says', async ({ setUp, cause, says }) => {
    await setUp();
    bridge.failing.delete('edit_buffer_write');
    bridge.calls.length = 0;
    const keptBefore = keptLines();
    await pedalChangesTo23(cause);

    expect(notice()).toBe(SAID[says]);
    expect(dialogShown()).toBe(false);
    expect(bridge.commands()).not.toContain('edit_buffer_write');
    expect(bridge.buffer).toEqual(imageOf(23));
    expect(banks.editState.editBuffer).toEqual(imageOf(23));
    expect(banks.isDirty()).toBe(false);
    expect(banks.undo.undoHistory.undoStack).toEqual([]);
    // The offer closed by the change keeps nothing for an undo.
    expect(keptLines()).toBe(keptBefore);
    expect(banks.audition.audition.active).toBeNull();
    // Closing the picker later puts nothing back.
    if (!el('saveas-modal').hidden) await closeAndSettle('saveas-cancel');
    expect(bridge.commands()).not.toContain('edit_buffer_write');
  });

  it('arriving before the offer to write again is shown: says the drop, and offers nothing', async () => {
    await cancelWithWriteBackFailing(() => {
      // The read that checks whether the unanswered write landed waits.
      bridge.holding.add('edit_buffer_read');
      return LOST;
    });
    expect(bridge.heldCount('edit_buffer_read')).toBe(1);
    bridge.holding.clear();
    bridge.failing.delete('edit_buffer_write');
    await pedalChangesTo23(PLAYER);
    bridge.release('edit_buffer_read');
    await step(2000);

    expect(dialogShown()).toBe(false);
    expect(notice()).toBe(DROPPED);
    expect(banks.editState.editBuffer).toEqual(imageOf(23));
  });

  it('made by the page meanwhile (its own recall’s late report), leaves the offer and its notice to come', async () => {
    await cancelWithWriteBackFailing(() => {
      bridge.holding.add('edit_buffer_read');
      return LOST;
    });
    bridge.holding.clear();
    await pedalChangesTo23(3);
    bridge.release('edit_buffer_read');
    await step(2000);

    expect(dialogShown()).toBe(true);
    expect(notice()).toBe(`Putting your sound back after the audition not confirmed by the pedal: ${LOST}`);
  });

  it('made by the page while the offer is open (its own recall’s late report), asks again against the sound read', async () => {
    await offerStillOpen();
    bridge.failing.delete('edit_buffer_write');
    // Asked before the read, a Cancel would keep the sound for an undo that read clears.
    bridge.holding.add('edit_buffer_read');
    await pedalChangesTo23(PAGE_RESTORE);
    expect(dialogShown()).toBe(false);
    bridge.holding.clear();
    bridge.release('edit_buffer_read');
    await step(2000);

    expect(dialogShown()).toBe(true);
    expect(text('confirm-msg')).toMatch(/^Your sound was not put back after the audition: no response/);
    expect(notice()).toBe(`Putting your sound back after the audition not confirmed by the pedal: ${LOST}`);
    expect(banks.editState.editBuffer).toEqual(imageOf(23));

    // Turned down now, the sound stays one undo away from the sound the pedal plays.
    button('confirm-cancel').click();
    await step();
    expect(banks.undo.keepsUnsavedSound()).toBe(true);
    bridge.calls.length = 0;
    pressUndo();
    await step(2000);
    expect(bridge.commands()).toEqual(['edit_buffer_write', 'edit_buffer_read']);
    expect(bridge.buffer).toEqual(EDITED);
    expect(banks.isDirty()).toBe(true);
  });

  it('is said once: a second change while the first one’s sound is still unread says nothing more', async () => {
    playingTwelveOnCWithEdits();
    bridge.failing.set('edit_buffer_read', 'timeout');
    await pedalChangesTo23(PLAYER);
    expect(notice()).toBe(DROPPED);
    button('page-notice-close').click();

    bridge.emit('hid://preset-change', { slot: 24, cause: PLAYER });
    await step(2000);
    expect(notice()).toBeNull();
  });
});

describe('sample editing begun on the pedal', () => {
  const SAID = 'The pedal opened sample editing, so your unsaved sound kept for undo was dropped; it cannot be undone.';

  it.each([
    { over: 'unsaved edits a library load kept one undo away', edited: true, says: SAID },
    { over: 'a clean sound a library load replaced', edited: false, says: null },
  ])('over $over, takes the history and says $says', async ({ edited, says }) => {
    if (edited) playingTwelveOnCWithEdits();
    const library = await import('../../src/main/manager/libraryList');
    await library.loadLibraryEntry({ file_name: 'LEAD.vps', path: '/library/LEAD.vps', vps: imageOf(60), modified_ms: 0 });
    await step();
    expect(banks.undo.undoHistory.undoStack).toHaveLength(1);

    banks.status.setSampleMode(true);
    await step();
    expect(notice()).toBe(says);
    expect(banks.undo.undoHistory.undoStack).toEqual([]);
  });
});
