// What the slot manager's middle column does: a slot into the library
// ("→ Library") and a library file into a slot ("← Slot", pressed twice).
import { translate } from '../../i18n';
import { invoke } from '../bridge';
import { byId } from '../dom';
import { presetName } from '../preset/presetImage';
import { slotRewritten } from '../preset/editState';
import { emit } from '../events';
import { logEvent } from '../eventLog';
import { clearNotice, failureText, showNotice } from '../notice';
import { DISARM_CHECK_MS, isArmed, libraryPage, now } from './libraryState';
import { updateTransferButtons } from './libraryButtons';
import { refreshLibraryList } from './libraryList';
import { readPresetWithRetry, refreshSlotMeta } from './slotList';

export async function slotToLibrary(): Promise<void> {
  const meta = libraryPage.selectedSlot;
  if (!meta) return;
  try {
    const read = await readPresetWithRetry(meta.slot);
    const name = presetName(read.vps) || 'preset';
    const path = await invoke<string>('library_save', { vps: read.vps, name });
    logEvent(`SLOT ${meta.slot} "${name}" \u2192 LIBRARY ${path}`);
  } catch (error) {
    logEvent(`slot \u2192 library failed (slot ${meta.slot}): ${String(error)}`);
    showNotice('slot-transfer', failureText(`Slot ${meta.slot} \u2192 library`, error));
    return;
  }
  clearNotice('slot-transfer');
  await refreshLibraryList();
}

export async function libraryToSlot(): Promise<void> {
  const { selectedSlot, selectedLibraryEntry } = libraryPage;
  if (!selectedSlot || !selectedLibraryEntry) return;
  if (!isArmed(libraryPage.slotTransferArmedAt)) {
    libraryPage.slotTransferArmedAt = now();
    const note = byId('mgr-note');
    if (note) {
      note.classList.add('armed');
      note.textContent = translate('confirm.overwrite_slot', { n: selectedSlot.slot });
    }
    setTimeout(() => {
      if (!isArmed(libraryPage.slotTransferArmedAt)) updateTransferButtons();
    }, DISARM_CHECK_MS);
    return;
  }
  libraryPage.slotTransferArmedAt = 0;
  const slot = selectedSlot.slot;
  const entry = selectedLibraryEntry;
  try {
    await invoke('preset_write', { slot, vps: entry.vps });
    if (slotRewritten(slot, entry.vps)) void emit('editChanged', { wholeSound: false });
    logEvent(`LIBRARY ${entry.file_name} "${presetName(entry.vps)}" \u2192 slot ${slot} OK (PRESET_WRITE)`);
    clearNotice('slot-transfer');
    await refreshSlotMeta(slot);
  } catch (error) {
    logEvent(`library \u2192 slot failed (slot ${slot}): ${String(error)}`);
    showNotice('slot-transfer', failureText(`Library \u2192 slot ${slot}`, error, true));
  }
  updateTransferButtons();
}
