// The header's Save As: the slot picker with the library's two buttons. A
// slot is written after the row and the confirm button; the library file
// "Overwrite" takes two presses of its own, a new library file one.
import { translate } from '../../i18n';
import { byId, closeOnBackdrop, onClick } from '../dom';
import { logEvent } from '../eventLog';
import { failureText, showNotice } from '../notice';
import { overwriteLibraryFile, saveToLibrary } from '../history/librarySave';
import { joinStartup } from '../startup';
import { editState } from '../preset/editState';
import { overwriteSlot } from '../history/headerSave';
import { auditionPickerSelection, closeSlotPicker, confirmPickerSelection, openSlotPicker, picker } from './slotPicker';
import { quotedName, type PresetMeta } from '../preset/slotMeta';

/** A second press within this time overwrites the library file. */
export const LIB_OVERWRITE_ARM_MS = 4000;
/** The armed label goes back this long after the arming press. */
export const LIB_OVERWRITE_LABEL_MS = 4200;
/** "Saved ✓" stays this long before the picker closes. */
export const SAVED_CLOSE_MS = 700;

/** Why a save chosen in the picker is refused once the pedal played another preset meanwhile. */
const PRESET_CHANGED_REASON = 'the pedal changed preset while the picker was open';

function now(): number {
  return performance.now();
}

// The sound the user chose to save is the one shown when Save As opened: a
// preset change on the pedal since then replaced it, and nothing is saved.
const opening = { presetChangeAt: 0, libraryFile: null as string | null };

function presetChangedSinceOpening(): string | null {
  return editState.lastPresetChangeAt !== opening.presetChangeAt ? PRESET_CHANGED_REASON : null;
}

/** The library buttons' refusal: said on the notice line and on the pressed button. */
function refusedForPresetChange(button: HTMLButtonElement, notice: string, action: string): boolean {
  const refusal = presetChangedSinceOpening();
  if (!refusal) return false;
  logEvent(`${action} refused: ${refusal}`);
  showNotice(notice, failureText(action, refusal));
  button.textContent = 'save failed';
  return true;
}

export function openSaveAs(): Promise<void> {
  if (!editState.editBuffer) return Promise.resolve();
  opening.presetChangeAt = editState.lastPresetChangeAt;
  opening.libraryFile = editState.loadedLibraryFile;
  return openSlotPicker(
    translate('picker.saveas.title'),
    'Overwrite',
    (meta: PresetMeta) => translate('picker.footer.overwrite', { n: meta.slot, name: quotedName(meta) }),
    (meta: PresetMeta) => void overwriteSlot(meta.slot, presetChangedSinceOpening),
    { showLibrarySave: true },
  );
}

// Closes only the opening that showed "Saved ✓": a picker closed and opened
// again meanwhile is a new question, and stays.
function closeAfterSaved(button: HTMLButtonElement, generation: number): void {
  button.textContent = 'Saved \u2713';
  setTimeout(() => {
    if (picker.generation === generation) closeSlotPicker();
  }, SAVED_CLOSE_MS);
}

export async function saveToLibraryFromPicker(): Promise<void> {
  const button = byId<HTMLButtonElement>('saveas-to-lib');
  if (!button || button.disabled) return;
  if (refusedForPresetChange(button, 'library-save', 'Save to the library')) return;
  button.disabled = true;
  const generation = picker.generation;
  const path = await saveToLibrary();
  // An answer that comes after the picker was closed (and maybe opened
  // again) belongs to no button of the opening now shown.
  if (picker.generation !== generation) return;
  if (path !== null) {
    closeAfterSaved(button, generation);
  } else {
    button.textContent = 'save failed';
    button.disabled = false;
  }
}

export async function overwriteLibraryFromPicker(): Promise<void> {
  const button = byId<HTMLButtonElement>('saveas-overwrite-lib');
  if (!button || button.disabled || opening.libraryFile === null) return;
  if (refusedForPresetChange(button, 'library-overwrite', `Overwrite \u201c${opening.libraryFile}\u201d`)) return;
  const file = editState.loadedLibraryFile;
  if (file === null) return;
  const armedAt = picker.libOverwriteArmedAt;
  if (armedAt === 0 || now() - armedAt > LIB_OVERWRITE_ARM_MS) {
    picker.libOverwriteArmedAt = now();
    button.textContent = translate('confirm.overwrite_lib', { file });
    const generation = picker.generation;
    setTimeout(() => {
      if (picker.generation !== generation) return;
      const since = picker.libOverwriteArmedAt;
      if (since === 0 || now() - since >= LIB_OVERWRITE_ARM_MS) button.textContent = `Overwrite ${file}`;
    }, LIB_OVERWRITE_LABEL_MS);
    return;
  }
  picker.libOverwriteArmedAt = 0;
  button.disabled = true;
  const generation = picker.generation;
  const written = await overwriteLibraryFile(file);
  if (picker.generation !== generation) return;
  if (written) {
    closeAfterSaved(button, generation);
  } else {
    button.textContent = 'save failed';
    button.disabled = false;
  }
}

joinStartup({
  name: 'save-as',
  phase: 'wire',
  place: 280,
  run: () => {
    onClick('hdr-saveas', () => void openSaveAs());
    onClick('saveas-write', confirmPickerSelection);
    onClick('saveas-audition', auditionPickerSelection);
    onClick('saveas-to-lib', () => void saveToLibraryFromPicker());
    onClick('saveas-overwrite-lib', () => void overwriteLibraryFromPicker());
    onClick('saveas-cancel', closeSlotPicker);
    closeOnBackdrop('saveas-modal', closeSlotPicker);
  },
});
