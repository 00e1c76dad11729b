import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { applyDictionary } from '../../src/i18n';
import { bindConfirmDialog } from '../../src/main/confirmDialog';
import { editState } from '../../src/main/preset/editState';
import { flashHeader, renderHeader } from '../../src/main/history/header';
import { onNameInput } from '../../src/main/history/headerName';
import { askOverwrite, askSetDefault, overwriteSlot, setDefaultSound } from '../../src/main/history/headerSave';
import { defaultImage, withPresetName } from '../../src/main/preset/presetImage';
import { withPresetColor } from '../preset/presetColor';
import { clearUndoHistory, undoHistory } from '../../src/main/history/undoHistory';
import { emit, on } from '../../src/main/events';
import { bankState } from '../../src/main/banks/bankState';
import '../../src/main/banks/bankGrid';
import '../../src/main/manager/slotList';
import '../../src/main/pedal/storageMode';
import { el, logLines, nextTask } from '../support';
import { HeldBridge, freshPage, image } from '../editor/linkFixture';

// What the header hands on: the saves to the library stand in, the slot re-reads are noted.
const later = vi.hoisted(() => [] as string[]);
vi.mock('../../src/main/history/librarySave', () => ({
  overwriteLibraryFile: async (file: string) => {
    later.push(`overwrite file ${file}`);
    return true;
  },
  saveToLibrary: async () => null,
}));
on('slotWritten', (slot) => void later.push(`slot meta ${slot}`));

let bridge: HeldBridge;

// A clean sound named "LEAD", red.
const LEAD = withPresetColor(
  withPresetName(
    image(() => 10),
    'LEAD',
  ),
  0xf800,
);

function connectedTo(sound: number[]): void {
  editState.editBuffer = sound.slice();
  editState.baselineImage = sound.slice();
}

beforeEach(() => {
  freshPage();
  applyDictionary();
  bindConfirmDialog();
  clearUndoHistory();
  later.length = 0;
  bridge = new HeldBridge().install();
  bridge.hold('preset_write');
  bridge.hold('edit_buffer_write');
  bridge.hold('edit_buffer_read');
  // The slot list reads a written slot's name again.
  bridge.answers.set('preset_meta_read', async () => ({ slot: 7, exists: true, name: 'NEW NAME', color: 0 }));
});
afterEach(() => {
  delete window.__VESPARO_BRIDGE__;
});

interface Shown {
  chip: string;
  slot: string;
  lib: boolean;
  name: string;
  nameDisabled: boolean;
  dirty: boolean;
  save: boolean;
  saveAs: boolean;
  setDefault: boolean;
}

function shown(): Shown {
  return {
    chip: el('hdr-chip').style.backgroundColor,
    slot: el('hdr-slot').textContent ?? '',
    lib: el('hdr-slot').classList.contains('lib'),
    name: el<HTMLInputElement>('hdr-name').value,
    nameDisabled: el<HTMLInputElement>('hdr-name').disabled,
    dirty: !el('hdr-dirty').hidden,
    save: !el<HTMLButtonElement>('hdr-save').disabled,
    saveAs: !el<HTMLButtonElement>('hdr-saveas').disabled,
    setDefault: !el<HTMLButtonElement>('hdr-setdef').disabled,
  };
}

describe('renderHeader', () => {
  const enabled = { save: true, saveAs: true, setDefault: true };
  it.each<[string, () => void, Partial<Shown>]>([
    [
      'offline',
      () => {},
      {
        chip: 'transparent',
        slot: '\u2014',
        lib: false,
        name: '',
        nameDisabled: true,
        dirty: false,
        save: false,
        saveAs: false,
        setDefault: false,
      },
    ],
    [
      'clean, nothing recalled',
      () => connectedTo(LEAD),
      { slot: '\u2014', name: 'LEAD', nameDisabled: false, dirty: false, save: false, saveAs: true, setDefault: true },
    ],
    [
      'clean slot sound',
      () => (connectedTo(LEAD), (editState.editingSlot = 7)),
      { slot: '007', dirty: false, save: false, saveAs: true },
    ],
    [
      'changed slot sound',
      () => (connectedTo(LEAD), (editState.editingSlot = 7), (editState.editBuffer![3] = 99)),
      { slot: '007', dirty: true, ...enabled },
    ],
    [
      'typed name on a recalled slot',
      () => (connectedTo(LEAD), (editState.editingSlot = 12), (editState.pendingName = 'BASS')),
      { slot: '012', name: 'BASS', dirty: true, ...enabled },
    ],
    [
      'changed sound from the library, a slot known too',
      () => (
        connectedTo(LEAD),
        (editState.editingSlot = 7),
        (editState.loadedLibraryFile = 'lead.vps'),
        (editState.editBuffer![3] = 99)
      ),
      { slot: 'LIB', lib: true, dirty: true, ...enabled },
    ],
    [
      'changed sound while the pedal edits samples',
      () => (connectedTo(LEAD), (editState.editingSlot = 7), (editState.editBuffer![3] = 99), (editState.sampleMode = true)),
      { slot: '007', dirty: true, nameDisabled: false, save: false, saveAs: false, setDefault: false },
    ],
  ])('%s', (_, arrange, expected) => {
    arrange();
    renderHeader();
    expect(shown()).toMatchObject(expected);
  });

  it('shows the colour of the buffer, and the tooltips of the slot and Overwrite follow the library file', () => {
    connectedTo(LEAD);
    editState.pendingName = 'OTHER';
    editState.loadedLibraryFile = 'My <b>lead</b>.vps';
    renderHeader();
    expect(el('hdr-chip').style.backgroundColor).not.toBe('transparent');
    expect(el('hdr-slot').title).toBe("Loaded from the library: My <b>lead</b>.vps \u2014 not a slot's contents");
    expect(el('hdr-save').title).toBe('Save over the library file you loaded: My <b>lead</b>.vps');
    editState.loadedLibraryFile = null;
    renderHeader();
    expect(el('hdr-slot').title).toBe("Slot number you're editing (\u2014 until a preset is recalled)");
    expect(el('hdr-save').title).toBe("Save over the slot you're editing");
  });

  it('leaves the name field alone while it already shows the name, so the caret stays', () => {
    connectedTo(LEAD);
    renderHeader();
    const input = el<HTMLInputElement>('hdr-name');
    input.focus();
    input.setSelectionRange(2, 2);
    renderHeader();
    expect(input.selectionStart).toBe(2);
  });

  it('changes nothing in the document when redrawn with nothing new', async () => {
    connectedTo(LEAD);
    editState.editingSlot = 7;
    editState.loadedLibraryFile = 'lead.vps';
    editState.editBuffer![3] = 1;
    renderHeader();
    const changes: MutationRecord[] = [];
    const observer = new MutationObserver((records) => changes.push(...records));
    observer.observe(el('app-header'), { subtree: true, attributes: true, childList: true, characterData: true });
    renderHeader();
    await Promise.resolve();
    observer.disconnect();
    expect(changes).toEqual([]);
  });

  it('follows a change of the edit state with the storage-mode buttons, the lit LED and the slot badges', () => {
    const storageButtons = () => ['hid-storage', 'hid-storage-fw'].map((id) => el<HTMLButtonElement>(id).disabled);
    el('slot-list').innerHTML = '<tr data-slot="7"><td class="slot-badges"></td></tr>';
    el('bank-grid').innerHTML = '<tr><td><span class="fs-led" data-fs="L"></span></td></tr>';
    const led = el('bank-grid').querySelector<HTMLElement>('.fs-led')!;
    bankState.engagedSwitch = 'L';
    emit('editChanged', { wholeSound: false });
    expect(storageButtons()).toEqual([true, true]);
    expect(led.style.background).toBe('');
    connectedTo(LEAD);
    editState.editingSlot = 7;
    emit('editChanged', { wholeSound: false });
    expect(storageButtons()).toEqual([false, false]);
    expect(led.style.background).toBe('rgb(255, 0, 0)');
    expect(el('slot-list').querySelector('.slot-badges')!.textContent).toBe('EDITING');
    expect(el('hdr-slot').textContent).toBe('007');
  });

  it('does nothing when an element of the header is missing', () => {
    el('hdr-dirty').remove();
    connectedTo(LEAD);
    renderHeader();
    expect(el<HTMLInputElement>('hdr-name').disabled).toBe(true);
  });
});

describe('the name field', () => {
  function type(value: string): void {
    const input = el<HTMLInputElement>('hdr-name');
    input.value = value;
    onNameInput(input);
  }

  it.each([
    ['accents and punctuation dropped, the rest upper case', 'ab-c é?', 'AB-C ?'],
    ['everything a name may hold kept', 'Az09 _-!?', 'AZ09 _-!?'],
    ['markup kept out', '<img src=x>', 'IMG SRCX'],
    ['a pasted name longer than the name bytes cut to 40', 'x'.repeat(45), 'X'.repeat(40)],
    ['emptied', '', ''],
  ])('%s', (_, typed, kept) => {
    connectedTo(LEAD);
    renderHeader();
    type(typed);
    expect(el<HTMLInputElement>('hdr-name').value).toBe(kept);
    expect(editState.pendingName).toBe(kept);
    expect(bridge.calls).toEqual([]);
  });

  it('marks the sound unsaved, and a keystroke the filter drops entirely records nothing', () => {
    connectedTo(LEAD);
    editState.editingSlot = 3;
    renderHeader();
    type('LEADS');
    expect(shown()).toMatchObject({ dirty: true, save: true });
    expect(undoHistory.undoStack).toMatchObject([{ kind: 'name', before: null, after: 'LEADS' }]);
    type('LEADS\u00e9');
    expect(undoHistory.undoStack).toHaveLength(1);
    expect(undoHistory.undoStack[0]).toMatchObject({ after: 'LEADS' });
  });

  it('keeps the caret after the character it followed when one before it is dropped', () => {
    connectedTo(LEAD);
    renderHeader();
    const input = el<HTMLInputElement>('hdr-name');
    input.focus();
    input.value = 'L\u00e9EAD';
    input.setSelectionRange(2, 2);
    onNameInput(input);
    expect([input.value, input.selectionStart]).toEqual(['LEAD', 1]);
  });
});

describe('Overwrite', () => {
  it('asks about the library file when both a file and a slot are known, and saves the file', () => {
    connectedTo(LEAD);
    editState.editingSlot = 5;
    editState.loadedLibraryFile = 'lead.vps';
    askOverwrite();
    expect(el('confirm-msg').textContent).toBe('Overwrite \u201clead.vps\u201d?');
    expect(el('confirm-ok').textContent).toBe('Overwrite');
    el('confirm-ok').click();
    expect(later).toContain('overwrite file lead.vps');
    expect(bridge.calls).toEqual([]);
  });

  it('asks about the slot without leading zeros and writes the current sound with its typed name', async () => {
    connectedTo(LEAD);
    editState.editingSlot = 7;
    editState.pendingName = 'NEW NAME';
    renderHeader();
    askOverwrite();
    expect(el('confirm-msg').textContent).toBe('Overwrite slot 7?');
    el('confirm-ok').click();
    await nextTask();
    const written = withPresetName(LEAD, 'NEW NAME');
    expect(bridge.argsOf('preset_write')).toEqual([{ slot: 7, vps: written }]);
    bridge.answer('preset_write');
    await nextTask();
    expect(editState.baselineImage).toEqual(written);
    expect(editState.pendingName).toBe('NEW NAME');
    expect(editState.editingSlot).toBe(7);
    expect(shown()).toMatchObject({ dirty: false, save: false, name: 'NEW NAME' });
    expect(logLines()[0]).toBe('SAVE \u2192 slot 7 "NEW NAME" OK (PRESET_WRITE, CRC \u2713)');
    expect(later).toContain('slot meta 7');
  });

  it('does nothing with neither a file nor a slot', () => {
    connectedTo(LEAD);
    askOverwrite();
    expect(el('confirm-modal').hidden).toBe(true);
  });

  const notice = () => (el('page-notice').hidden ? null : el('page-notice-text').textContent);

  it.each([
    ['refused', 'device returned Busy', 'Save to slot 7 failed: device returned Busy'],
    [
      'sent, its answer lost',
      'no response to request 0x12 (SEQ 4) within 3s',
      'Save to slot 7 not confirmed by the pedal: no response to request 0x12 (SEQ 4) within 3s',
    ],
  ])('a write %s shows in the notice line until a save succeeds', async (_what, error, shownText) => {
    connectedTo(LEAD);
    editState.editBuffer![3] = 50;
    const saving = overwriteSlot(7);
    await nextTask();
    bridge.fail('preset_write', error);
    await saving;
    expect(logLines()[0]).toBe(`save failed (slot 7): ${error}`);
    expect(notice()).toBe(shownText);
    const again = overwriteSlot(7);
    await nextTask();
    bridge.answer('preset_write');
    await again;
    expect(notice()).toBeNull();
  });

  it('keeps the sound unsaved when the pedal refuses the write', async () => {
    connectedTo(LEAD);
    editState.editingSlot = 7;
    editState.pendingName = 'KEEP';
    const saving = overwriteSlot(7);
    await nextTask();
    bridge.fail('preset_write', 'PRESET_WRITE status 3');
    await saving;
    renderHeader();
    expect(logLines()[0]).toBe('save failed (slot 7): PRESET_WRITE status 3');
    expect(editState.baselineImage).toEqual(LEAD);
    expect(shown()).toMatchObject({ dirty: true, save: true, name: 'KEEP' });
  });

  it('keeps edits made while the write was out marked unsaved', async () => {
    connectedTo(LEAD);
    editState.editBuffer![3] = 50;
    const saving = overwriteSlot(7);
    await nextTask();
    editState.editBuffer![4] = 60;
    bridge.answer('preset_write');
    await saving;
    expect(editState.baselineImage![3]).toBe(50);
    expect(shown().dirty).toBe(true);
  });

  it('refuses in sample mode with its line, before any write', async () => {
    connectedTo(LEAD);
    editState.sampleMode = true;
    await overwriteSlot(7);
    expect(logLines()[0]).toBe('本体サンプル編集中は保存できません(終了すると元の音に戻ります)');
    expect(bridge.calls).toEqual([]);
  });
});

describe('Set Default', () => {
  it('asks first, writes the default into the buffer, records one step and reads the buffer back', async () => {
    connectedTo(LEAD);
    editState.editingSlot = 4;
    editState.loadedLibraryFile = 'lead.vps';
    editState.pendingName = 'TYPED';
    editState.stagedChanges.set(130, 2);
    askSetDefault();
    expect(el('confirm-msg').textContent).toBe('Reset the current sound to the default patch? (nothing is saved to a slot)');
    expect(el('confirm-ok').textContent).toBe('Set Default');
    el('confirm-ok').click();
    await nextTask();
    expect(bridge.argsOf('edit_buffer_write')).toEqual([{ vps: defaultImage() }]);
    bridge.answer('edit_buffer_write');
    await nextTask();
    expect(editState).toMatchObject({ loadedLibraryFile: null, pendingName: null, appWroteBuffer: true, editingSlot: 4 });
    expect(editState.stagedChanges.size).toBe(0);
    expect(undoHistory.undoStack).toMatchObject([
      {
        kind: 'buffer',
        label: 'default',
        metaBefore: { libFile: 'lead.vps', name: 'TYPED' },
        metaAfter: { libFile: null, name: null },
      },
    ]);
    expect(bridge.calls.map((c) => c.command)).toEqual(['edit_buffer_write', 'edit_buffer_read']);
    bridge.answer('edit_buffer_read', defaultImage());
    await nextTask();
    expect(logLines()).toContain('SET DEFAULT \u2192 EDIT_BUFFER_WRITE OK(本体の UTIL \u2192 PRESET \u2192 SET DEFAULT 相当)');
    expect(editState.baselineImage).toEqual(LEAD);
    renderHeader();
    expect(shown()).toMatchObject({ slot: '004', name: 'default', dirty: true, save: true });
  });

  it('changes nothing when the pedal refuses the write', async () => {
    connectedTo(LEAD);
    editState.loadedLibraryFile = 'lead.vps';
    const setting = setDefaultSound();
    await nextTask();
    bridge.fail('edit_buffer_write', 'timed out');
    await setting;
    expect(logLines()[0]).toBe('set default failed: timed out');
    expect(el('page-notice').hidden).toBe(false);
    expect(el('page-notice-text').textContent).toBe('Set Default failed: timed out');
    expect(editState.loadedLibraryFile).toBe('lead.vps');
    expect(editState.editBuffer).toEqual(LEAD);
    expect(undoHistory.undoStack).toEqual([]);
  });

  it('refuses in sample mode with its line', async () => {
    connectedTo(LEAD);
    editState.sampleMode = true;
    await setDefaultSound();
    expect(logLines()[0]).toBe('本体サンプル編集中は Set Default できません(終了してからやり直してください)');
    expect(bridge.calls).toEqual([]);
  });
});

describe('flashHeader', () => {
  it('restarts the flash in the buffer’s colour, and keeps the last colour without a buffer', () => {
    const header = el('app-header');
    // The layout read between taking the class off and putting it back restarts the animation.
    const flashAtLayoutRead: boolean[] = [];
    vi.spyOn(header, 'offsetWidth', 'get').mockImplementation(() => {
      flashAtLayoutRead.push(header.classList.contains('flash'));
      return 0;
    });
    connectedTo(withPresetColor(LEAD, 0x001f));
    flashHeader();
    const color = header.style.getPropertyValue('--flash-color');
    expect(color).toMatch(/^rgb\(\d+,\d+,\d+\)$/);
    expect(header.style.getPropertyValue('--flash-glow')).toBe(color.replace('rgb(', 'rgba(').replace(')', ',0.6)'));
    editState.editBuffer = null;
    flashHeader();
    expect(flashAtLayoutRead).toEqual([false, false]);
    expect(header.classList.contains('flash')).toBe(true);
    expect(header.style.getPropertyValue('--flash-color')).toBe(color);
  });
});
