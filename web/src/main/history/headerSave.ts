// The header's two ways of keeping a sound: Overwrite (the slot or library
// file it came from) and Set Default (the built-in sound into the edit
// buffer). Both writes go on the one road for whole images.
import { translate } from '../../i18n';
import { openConfirm } from '../confirmDialog';
import { onClick } from '../dom';
import { logEvent } from '../eventLog';
import { emit } from '../events';
import { joinStartup } from '../startup';
import { currentImage, editState, setBaseline } from '../preset/editState';
import { enqueueImageWrite, enqueueSlotWrite, replacingBuffer, reportWrite } from '../editor/imageWriteQueue';
import { defaultImage, presetName } from '../preset/presetImage';
import { overwriteLibraryFile } from './librarySave';
import { recordBufferEdit } from './undoHistory';

const NO_SAVE_IN_SAMPLE_MODE = '本体サンプル編集中は保存できません(終了すると元の音に戻ります)';
const NO_DEFAULT_IN_SAMPLE_MODE = '本体サンプル編集中は Set Default できません(終了してからやり直してください)';

/**
 * Writes the current sound (a typed name included) into a slot and makes it
 * the clean baseline. The image is taken when the write's turn comes, so it
 * holds what the writes queued before it left; the baseline is exactly what
 * was written, so edits made meanwhile stay marked unsaved. `refusal` tells,
 * at that turn, why the sound is no longer the one the user chose to save.
 */
export async function overwriteSlot(slot: number, refusal?: () => string | null): Promise<void> {
  if (editState.sampleMode) {
    logEvent(NO_SAVE_IN_SAMPLE_MODE);
    return;
  }
  const outcome = await enqueueSlotWrite({ slot, image: currentImage, refusal });
  reportWrite(outcome, { notice: 'save', action: `Save to slot ${slot}`, logHead: (ended) => `save ${ended} (slot ${slot})` });
  if (outcome.kind === 'written') {
    setBaseline(outcome.image);
    logEvent(`SAVE \u2192 slot ${slot} "${presetName(outcome.image)}" OK (PRESET_WRITE, CRC \u2713)`);
    void emit('editChanged', { wholeSound: false });
    void emit('slotWritten', slot);
  } else if (outcome.kind === 'skipped' && outcome.why === 'sample-mode') logEvent(NO_SAVE_IN_SAMPLE_MODE);
}

/** Replaces the pedal's edit buffer by the built-in default sound; saves nothing to a slot. */
export async function setDefaultSound(): Promise<void> {
  if (!editState.editBuffer) return;
  if (editState.sampleMode) {
    logEvent(NO_DEFAULT_IN_SAMPLE_MODE);
    return;
  }
  // Taken at the write's turn: the undo step runs from the sound the writes before it left.
  const replace = replacingBuffer(defaultImage);
  const outcome = await enqueueImageWrite({
    image: replace.image,
    reason: 'set default',
    afterWrite: (image) => {
      editState.stagedChanges.clear();
      editState.appWroteBuffer = true;
      editState.loadedLibraryFile = null;
      editState.pendingName = null;
      logEvent('SET DEFAULT \u2192 EDIT_BUFFER_WRITE OK(本体の UTIL \u2192 PRESET \u2192 SET DEFAULT 相当)');
      const replaced = replace.replaced();
      if (replaced) recordBufferEdit('default', replaced.before, image, replaced.meta);
    },
  });
  reportWrite(outcome, { notice: 'set-default', action: 'Set Default', logHead: (ended) => `set default ${ended}` });
  if (outcome.kind === 'skipped' && outcome.why === 'sample-mode') logEvent(NO_DEFAULT_IN_SAMPLE_MODE);
}

/** Overwrite: asks first; the library file wins over the slot when both are known. */
export function askOverwrite(): void {
  const file = editState.loadedLibraryFile;
  if (file !== null) {
    openConfirm(translate('dlg.overwrite_lib', { file }), 'Overwrite', () => {
      void overwriteLibraryFile(file);
    });
    return;
  }
  const slot = editState.editingSlot;
  if (slot === null) return;
  openConfirm(translate('dlg.overwrite_slot', { n: slot }), 'Overwrite', () => void overwriteSlot(slot));
}

export function askSetDefault(): void {
  openConfirm(translate('dlg.set_default'), 'Set Default', () => void setDefaultSound());
}

joinStartup({ name: 'header-save', phase: 'wire', place: 240, run: () => onClick('hdr-save', askOverwrite) });
joinStartup({
  name: 'header-set-default',
  phase: 'wire',
  place: 250,
  run: () => onClick('hdr-setdef', askSetDefault),
});
