// What the LIBRARY page's buttons and INFO panel show for the two selections
// (a slot, a library file) and the sound in the editor.
import { dateLocale, translate } from '../../i18n';
import { rgb565ToCss } from '../colors';
import { byId } from '../dom';
import { on } from '../events';
import { slotBadgesCell } from '../banks/slotBadges';
import { editState } from '../preset/editState';
import { presetColor, presetName } from '../preset/presetImage';
import { colorChip, isArmed, libraryPage, slotRowName } from './libraryState';
import { slotLabel } from '../preset/slotMeta';
import { entryName } from './libraryView';
import { visibleText } from '../visibleText';

export const DELETE_LABEL = 'Delete\u2026';

export function updateLibraryActions(): void {
  const actions = byId('lib-actions');
  const input = byId<HTMLInputElement>('lib-rename-input');
  const del = byId<HTMLButtonElement>('lib-del');
  if (!actions || !input || !del) return;
  const entry = libraryPage.selectedLibraryEntry;
  if (!entry) {
    actions.hidden = true;
    libraryPage.libActionsFile = null;
    return;
  }
  actions.hidden = false;
  if (entry.file_name !== libraryPage.libActionsFile) {
    libraryPage.libActionsFile = entry.file_name;
    input.value = presetName(entry.vps);
    libraryPage.libDeleteArmedAt = 0;
    del.textContent = DELETE_LABEL;
  }
}

function infoLine(chipCss: string, bold: string, meta: string): HTMLDivElement {
  const line = document.createElement('div');
  line.className = 'info-line';
  const strong = document.createElement('b');
  strong.textContent = visibleText(bold);
  const span = document.createElement('span');
  span.className = 'info-meta';
  span.textContent = visibleText(meta);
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

export function renderInfoPanel(): void {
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

on('editChanged', ({ wholeSound }) => {
  if (wholeSound) updateTransferButtons();
});
