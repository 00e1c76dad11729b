// The question asked before unsaved edits would be dropped (a bank switch, a
// recall, the pedal becoming a drive): save first, discard, or stay.
import { translate } from '../../i18n';
import { openConfirm } from '../confirmDialog';
import { logEvent } from '../eventLog';
import { editState, isDirty } from '../preset/editState';
import { slotLabel } from '../preset/slotMeta';
import { overwriteSlot } from './headerSave';
import { overwriteLibraryFile } from './librarySave';

/** What a switch does once the question is answered; `discard` is true after "Discard & Switch". */
export type SwitchAction = (discard: boolean) => Promise<void>;

export async function saveThenSwitch(save: () => Promise<unknown>, go: SwitchAction): Promise<void> {
  await save();
  if (isDirty()) {
    logEvent('保存できなかったので切り替えません');
    return;
  }
  await go(false);
}

/** Asks before unsaved edits are thrown away; switches at once when there are none. */
export function confirmUnsavedSwitch(message: string, go: SwitchAction): void {
  if (!isDirty()) {
    void go(false);
    return;
  }
  const alternative = { label: 'Discard & Switch', onAlt: () => void go(true) };
  const file = editState.loadedLibraryFile;
  const slot = editState.editingSlot;
  if (file !== null) {
    const text = `${message} ${translate('dlg.switch_save_lib', { file })}`;
    const save = async (): Promise<unknown> => overwriteLibraryFile(file);
    openConfirm(text, 'Save & Switch', () => void saveThenSwitch(save, go), alternative);
  } else if (slot !== null) {
    const text = `${message} ${translate('dlg.switch_save_slot', { n: slotLabel(slot) })}`;
    openConfirm(text, 'Save & Switch', () => void saveThenSwitch(() => overwriteSlot(slot), go), alternative);
  } else {
    openConfirm(message, 'Discard & Switch', () => void go(true));
  }
}
