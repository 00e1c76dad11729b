// The middle column of the slot manager ("→ Library", "← Slot" and its note)
// and the INFO panel, which follow both selections.
import { dateLocale, translate } from '../../i18n';
import { invoke } from '../bridge';
import { rgb565ToCss } from '../colors';
import { byId } from '../dom';
import { editState } from '../preset/editState';
import { presetColor, presetName } from '../preset/presetImage';
import { slotLabel } from '../preset/slotMeta';
import { logEvent } from '../eventLog';
import { clearNotice, failureText, showNotice } from '../notice';
import { provideHook } from '../hooks';
import { DISARM_CHECK_MS, colorChip, isArmed, libraryPage, now } from './libraryState';
import { entryName, refreshLibraryList, updateLibraryActions } from './libraryList';
import { readPresetWithRetry, refreshSlotMeta, slotBadgesCell, slotRowName } from './slotList';

function infoLine(chipCss: string, bold: string, meta: string): HTMLDivElement {
  const line = document.createElement('div');
  line.className = 'info-line';
  const strong = document.createElement('b');
  strong.textContent = bold;
  const span = document.createElement('span');
  span.className = 'info-meta';
  span.textContent = meta;
  line.append(colorChip(chipCss), strong, span);
  return line;
}

function infoDate(ms: number): string {
  if (!ms) return '\u2014';
  return new Date(ms).toLocaleString(dateLocale(), {
    year: 'numeric',
    month: '2-digit',
    day: '2-digit',
    hour: '2-digit',
    minute: '2-digit',
  });
}

function renderInfoPanel(): void {
  const body = byId('info-body');
  if (!body) return;
  body.replaceChildren();
  const { selectedSlot: slot, selectedLibraryEntry: entry } = libraryPage;
  if (slot) {
    const line = infoLine(
      slot.exists ? rgb565ToCss(slot.color) : 'transparent',
      slotRowName(slot),
      `DEVICE slot ${slotLabel(slot.slot)}`,
    );
    line.append(...Array.from(slotBadgesCell(slot.slot).childNodes));
    body.append(line);
  }
  if (entry) {
    const updated = translate('info.updated', { date: infoDate(entry.modified_ms) });
    body.append(
      infoLine(rgb565ToCss(presetColor(entry.vps)), entryName(entry.vps), `LIBRARY ${entry.file_name} \u2014 ${updated}`),
    );
  }
  if (!slot && !entry) {
    const empty = document.createElement('span');
    empty.className = 'info-empty';
    empty.textContent = translate('info.empty');
    body.append(empty);
  }
}

export function updateTransferButtons(): void {
  const toLib = byId<HTMLButtonElement>('xfer-to-lib');
  const toSlot = byId<HTMLButtonElement>('xfer-to-slot');
  const refresh = byId<HTMLButtonElement>('slots-refresh');
  if (!toLib || !toSlot || !refresh) return;
  const { selectedSlot, selectedLibraryEntry, slotScanRunning } = libraryPage;
  const a = editState.editBuffer !== null;
  const s = a && selectedSlot !== null && selectedLibraryEntry !== null;
  refresh.disabled = !a || slotScanRunning;
  toLib.disabled = !a || !selectedSlot || slotScanRunning;
  toSlot.disabled = !s;
  updateLibraryActions();
  renderInfoPanel();
  const note = byId('mgr-note');
  if (!note || isArmed(libraryPage.slotTransferArmedAt)) return;
  note.classList.remove('armed');
  note.textContent =
    s && selectedSlot && selectedLibraryEntry
      ? translate('lib.note.place', { name: entryName(selectedLibraryEntry.vps), n: selectedSlot.slot })
      : '';
}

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
    logEvent(`LIBRARY ${entry.file_name} "${presetName(entry.vps)}" \u2192 slot ${slot} OK (PRESET_WRITE)`);
    clearNotice('slot-transfer');
    await refreshSlotMeta(slot);
  } catch (error) {
    logEvent(`library \u2192 slot failed (slot ${slot}): ${String(error)}`);
    showNotice('slot-transfer', failureText(`Library \u2192 slot ${slot}`, error, true));
  }
  updateTransferButtons();
}

provideHook('updateTransferButtons', updateTransferButtons);
provideHook('slotBadgesCell', slotBadgesCell);
