// The one modal list of the pedal's 128 slots. Save As and the bank cells
// open it; a choice takes two steps, a row and then the confirm button. Every
// opening reads all slots again, so names are current even after changes made
// on the pedal itself. Late answers of an older opening touch nothing of a
// newer one: each opening and closing moves the generation on.
import { translate } from '../../i18n';
import { invoke } from '../bridge';
import { callsAhead } from '../callsAhead';
import { rgb565ToCss } from '../colors';
import { byId, qs, selectRow } from '../dom';
import { logEvent } from '../eventLog';
import { emit } from '../events';
import { editState } from '../preset/editState';
import { slotBadgesCell } from './slotBadges';
import { SLOT_COUNT, asPresetMeta, cellText, rowName, slotLabel, slotMetaCache, type PresetMeta } from '../preset/slotMeta';

export interface BankPickTarget {
  bank: number;
  fs: string;
  /** The row previewed in the cell, or null. */
  meta: PresetMeta | null;
}

export interface PickerOptions {
  showLibrarySave?: boolean;
  onAudition?: (meta: PresetMeta) => void;
  onClose?: (meta: PresetMeta | null) => void;
  bankTarget?: { bank: number; fs: string };
}

export interface PickerState {
  selection: PresetMeta | null;
  /** Moves on with every opening and closing; a listing or timer of an older one stops. */
  generation: number;
  onConfirm: ((meta: PresetMeta) => void) | null;
  footerText: ((meta: PresetMeta) => string) | null;
  onAudition: ((meta: PresetMeta) => void) | null;
  onClose: ((meta: PresetMeta | null) => void) | null;
  /** The meta the confirm button chose, for the close callback. */
  confirmed: PresetMeta | null;
  bankPickTarget: BankPickTarget | null;
  /** Monotonic time the library overwrite was armed; 0 when not armed. */
  libOverwriteArmedAt: number;
}

export const picker: PickerState = {
  selection: null,
  generation: 0,
  onConfirm: null,
  footerText: null,
  onAudition: null,
  onClose: null,
  confirmed: null,
  bankPickTarget: null,
  libOverwriteArmedAt: 0,
};

export function pickerShown(): boolean {
  const modal = byId('saveas-modal');
  return modal !== null && !modal.hidden;
}

export function setPickerStatus(text: string): void {
  const status = byId('saveas-status');
  if (status) status.textContent = text;
}

// The library page draws a slot's badges; without it the cell stays empty.
function badgesCell(slot: number): HTMLTableCellElement {
  const cell = slotBadgesCell(slot);
  cell.classList.add('slot-badges');
  return cell;
}

function pickerRow(meta: PresetMeta): HTMLTableRowElement {
  const row = document.createElement('tr');
  const number = document.createElement('td');
  number.className = 'slot-no';
  number.textContent = slotLabel(meta.slot);
  const chipCell = document.createElement('td');
  const chip = document.createElement('span');
  chip.className = 'color-chip color-chip-sm';
  chip.style.backgroundColor = meta.exists ? rgb565ToCss(meta.color) : 'transparent';
  chipCell.appendChild(chip);
  const name = document.createElement('td');
  name.className = 'slot-name';
  name.textContent = rowName(meta);
  row.append(number, chipCell, name, badgesCell(meta.slot));
  row.addEventListener('click', () => {
    selectRow(row);
    picker.selection = meta;
    updatePickerFooter();
  });
  return row;
}

async function listSlots(list: HTMLElement): Promise<void> {
  const generation = ++picker.generation;
  const reads = callsAhead(SLOT_COUNT, (slot) => invoke('preset_meta_read', { slot }));
  let s = 0;
  setPickerStatus(`loading ${s}/128\u2026`);
  for await (const read of reads) {
    const meta = read.ok ? asPresetMeta(read.value) : String(read.error);
    if (typeof meta === 'string') {
      logEvent(`preset_meta_read (slot ${s}) failed: ${meta}`);
      // A newer opening has its own status line; this failure is not its.
      if (picker.generation === generation) setPickerStatus(`load failed at slot ${s}`);
      return;
    }
    slotMetaCache.set(s, meta);
    if (picker.generation !== generation) return;
    list.appendChild(pickerRow(meta));
    if (++s < SLOT_COUNT) setPickerStatus(`loading ${s}/128\u2026`);
  }
  setPickerStatus(translate('picker.select'));
  void emit('bankTableChanged');
}

/**
 * Opens the picker and lists the slots; resolves when the listing has ended
 * (all slots read, a read failed, or a newer opening or the close stopped it).
 */
export async function openSlotPicker(
  title: string,
  confirmLabel: string,
  footerText: ((meta: PresetMeta) => string) | null,
  onConfirm: (meta: PresetMeta) => void,
  options: PickerOptions = {},
): Promise<void> {
  const modal = byId('saveas-modal');
  const titleEl = byId('saveas-title');
  const write = byId<HTMLButtonElement>('saveas-write');
  const list = byId('saveas-list');
  const status = byId('saveas-status');
  if (!modal || !titleEl || !write || !list || !status) return;

  const toLib = byId<HTMLButtonElement>('saveas-to-lib');
  if (toLib) {
    toLib.hidden = !options.showLibrarySave;
    toLib.disabled = false;
    toLib.textContent = 'Save to Library';
  }
  const file = editState.loadedLibraryFile;
  const owLib = byId<HTMLButtonElement>('saveas-overwrite-lib');
  if (owLib) {
    owLib.hidden = !(options.showLibrarySave && file !== null);
    owLib.disabled = false;
    owLib.textContent = `Overwrite ${file ?? ''}`;
  }
  picker.libOverwriteArmedAt = 0;
  const audition = byId<HTMLButtonElement>('saveas-audition');
  if (audition) audition.hidden = !options.onAudition;

  modal.classList.toggle('bank-pick', !!options.bankTarget);
  if (options.bankTarget) {
    picker.bankPickTarget = { bank: options.bankTarget.bank, fs: options.bankTarget.fs, meta: null };
    markBankPickTarget();
  } else {
    picker.bankPickTarget = null;
  }

  picker.onConfirm = onConfirm;
  picker.footerText = footerText;
  picker.onAudition = options.onAudition ?? null;
  picker.onClose = options.onClose ?? null;
  picker.confirmed = null;

  titleEl.textContent = title;
  write.textContent = confirmLabel;
  modal.hidden = false;
  if (options.bankTarget) placeBankPicker();

  list.replaceChildren();
  picker.selection = null;
  updatePickerFooter();
  await listSlots(list);
}

export function updatePickerFooter(): void {
  const label = byId('saveas-confirm-label');
  const write = byId<HTMLButtonElement>('saveas-write');
  if (!label || !write) return;
  const audition = byId<HTMLButtonElement>('saveas-audition');
  if (audition) audition.disabled = picker.selection === null;
  if (picker.bankPickTarget) {
    picker.bankPickTarget.meta = picker.selection;
    markBankPickTarget();
  }
  if (picker.selection) {
    label.textContent = picker.footerText?.(picker.selection) ?? '';
    write.disabled = false;
  } else {
    label.textContent = '';
    write.disabled = true;
  }
}

/** The confirm button: closes first (the close callback sees the choice), then confirms. */
export function confirmPickerSelection(): void {
  const selection = picker.selection;
  if (!selection) return;
  const onConfirm = picker.onConfirm;
  picker.confirmed = selection;
  closeSlotPicker();
  onConfirm?.(selection);
}

export function auditionPickerSelection(): void {
  if (picker.selection) picker.onAudition?.(picker.selection);
}

export function closeSlotPicker(): void {
  const modal = byId('saveas-modal');
  if (modal) {
    modal.hidden = true;
    modal.classList.remove('bank-pick');
  }
  if (picker.bankPickTarget) {
    picker.bankPickTarget = null;
    void emit('bankTableChanged');
  }
  picker.generation++;
  picker.selection = null;
  picker.onConfirm = null;
  picker.onAudition = null;
  const onClose = picker.onClose;
  const confirmed = picker.confirmed;
  picker.onClose = null;
  picker.confirmed = null;
  onClose?.(confirmed);
}

function bankPickCell(): HTMLElement | null {
  const target = picker.bankPickTarget;
  if (!target) return null;
  return qs(`#bank-grid .bank-cell[data-bank="${target.bank}"][data-fs="${target.fs}"]`);
}

/** Lays the spotlight over the bank cell and drops the box under it. */
export function placeBankPicker(): void {
  const modal = byId('saveas-modal');
  const cell = bankPickCell();
  if (!modal || !cell) return;
  const rect = cell.getBoundingClientRect();
  modal.style.setProperty('--spot-x', `${rect.left}px`);
  modal.style.setProperty('--spot-y', `${rect.top}px`);
  modal.style.setProperty('--spot-w', `${rect.width}px`);
  modal.style.setProperty('--spot-h', `${rect.height}px`);
  const box = modal.querySelector<HTMLElement>('.modal-box');
  const w = box?.offsetWidth ?? 0;
  if (w === 0) return;
  const left = Math.max(16, Math.min(rect.right - w, window.innerWidth - w - 16));
  modal.style.setProperty('--drop-left', `${Math.round(left)}px`);
  modal.style.setProperty('--drop-top', `${Math.round(Math.max(16, rect.bottom + 6))}px`);
}

/** Re-applies the placement and the preview of the chosen row in the cell. */
export function markBankPickTarget(): void {
  const target = picker.bankPickTarget;
  const cell = bankPickCell();
  if (!target || !cell) return;
  placeBankPicker();
  cell.classList.toggle('assign-preview', target.meta !== null);
  if (!target.meta) return;
  const chip = cell.querySelector<HTMLElement>('.color-chip');
  if (chip) chip.style.backgroundColor = target.meta.exists ? rgb565ToCss(target.meta.color) : 'transparent';
  const text = cell.querySelector<HTMLElement>('.bank-text');
  if (text) text.textContent = cellText(target.meta.slot, target.meta);
}

window.addEventListener('resize', placeBankPicker);
window.addEventListener('scroll', placeBankPicker, { capture: true, passive: true });
