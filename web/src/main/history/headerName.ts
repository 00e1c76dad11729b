// The name typed into the header: kept to what a preset name can hold and
// held as the pending name until a save writes it.
import { byId } from '../dom';
import { emit } from '../events';
import { joinStartup } from '../startup';
import { editState } from '../preset/editState';
import { NAME_LEN, cleanTypedName } from '../preset/presetImage';
import { recordNameEdit } from './undoHistory';

/**
 * What a typed name becomes: only the characters a name may hold, in upper
 * case, and no longer than the name bytes (a paste can bring more than the
 * field's own limit lets a keyboard type).
 */
function filterTypedName(text: string): string {
  return cleanTypedName(text).slice(0, NAME_LEN);
}

export function onNameInput(input: HTMLInputElement): void {
  const typed = input.value;
  const filtered = filterTypedName(typed);
  if (filtered !== typed) {
    const caret = input.selectionStart;
    input.value = filtered;
    if (caret !== null && document.activeElement === input) {
      // The caret stays after the same character it followed before the filter.
      const at = Math.min(filterTypedName(typed.slice(0, caret)).length, filtered.length);
      input.setSelectionRange(at, at);
    }
  }
  recordNameEdit(editState.pendingName, filtered);
  editState.pendingName = filtered;
  void emit('editChanged', { wholeSound: false });
}

joinStartup({
  name: 'header-name',
  phase: 'wire',
  place: 230,
  run: () => {
    const input = byId<HTMLInputElement>('hdr-name');
    input?.addEventListener('input', () => onNameInput(input));
  },
});
