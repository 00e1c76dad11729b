// The FOOTSWITCH BANKS grid: the pedal's table as nine cells, the engaged
// marks from the status byte, and each cell's assign button with the picker.
import { translate } from '../../i18n';
import { rgb565ToCss } from '../colors';
import { byId } from '../dom';
import { logEvent } from '../eventLog';
import { clearNotice, failureText, showNotice } from '../notice';
import { on } from '../events';
import { endAuditionOnPickerClose, startAudition } from './audition';
import { pressBankCell, switchBank } from './bankActions';
import { BANK_GRID_SWITCHES, BANK_LABELS, bankLetter, bankState, cellSlot, engagedBankNow, type SwitchEntry } from './bankState';
import { writeBankAssign } from './bankTable';
import { editState } from '../preset/editState';
import { presetColor } from '../preset/presetImage';
import { markBankPickTarget, openSlotPicker } from './slotPicker';
import { cellText, slotMetaCache, type PresetMeta } from '../preset/slotMeta';

function headRow(): HTMLTableRowElement {
  const row = document.createElement('tr');
  row.appendChild(document.createElement('th'));
  for (const entry of BANK_GRID_SWITCHES) {
    const head = document.createElement('th');
    const led = document.createElement('span');
    led.className = 'fs-led';
    led.dataset.fs = entry.label;
    const label = document.createElement('span');
    label.className = 'fs-btn';
    label.textContent = entry.label;
    head.append(led, label);
    row.appendChild(head);
  }
  return row;
}

const ASSIGN_NOTICE = 'bank-assign';

/**
 * Writes the picked slot into the cell. The table is taken as it is now, not
 * as it was when the grid was drawn: a table the pedal reported while the
 * picker was open keeps its other cells.
 */
export async function assignCell(bank: number, entry: SwitchEntry, meta: PresetMeta): Promise<void> {
  slotMetaCache.set(meta.slot, meta);
  const letter = bankLetter(bank);
  const table = bankState.bankAssign;
  const action = `Assign ${letter}/${entry.label} \u2192 slot ${meta.slot}`;
  if (!table) {
    logEvent('bank assign failed: the bank table is not known');
    showNotice(ASSIGN_NOTICE, failureText(action, 'the bank table is not known'));
    return;
  }
  const assigns = table.assigns.slice();
  assigns[bank * 3 + entry.pos] = meta.slot;
  try {
    await writeBankAssign(null, assigns);
    logEvent(`BANK_ASSIGN_WRITE OK: BANK ${letter}/${entry.label} \u2192 slot ${meta.slot} "${meta.name}"`);
    clearNotice(ASSIGN_NOTICE);
  } catch (error) {
    logEvent(`bank assign failed: ${String(error)}`);
    showNotice(ASSIGN_NOTICE, failureText(action, error, true));
  }
}

export function openBankPicker(bank: number, entry: SwitchEntry): Promise<void> {
  return openSlotPicker(
    translate('picker.bank.title'),
    'Assign',
    () => '',
    (meta) => void assignCell(bank, entry, meta),
    {
      onAudition: (meta) => void startAudition(entry, meta),
      onClose: endAuditionOnPickerClose,
      bankTarget: { bank, fs: entry.label },
    },
  );
}

function bankCell(bank: number, entry: SwitchEntry, assigns: readonly number[]): HTMLTableCellElement {
  const letter = BANK_LABELS[bank];
  const slot = cellSlot(assigns, bank, entry.pos);
  const meta = slotMetaCache.get(slot);
  const td = document.createElement('td');
  const split = document.createElement('div');
  split.className = 'bank-split';

  const cell = document.createElement('button');
  cell.type = 'button';
  cell.className = 'bank-cell';
  cell.dataset.bank = String(bank);
  cell.dataset.fs = entry.label;
  cell.title = translate('bank.cell.title', { bank: letter, fs: entry.label });
  const marker = document.createElement('span');
  marker.className = 'fs-marker';
  marker.textContent = '\u25B6';
  const chip = document.createElement('span');
  chip.className = 'color-chip color-chip-sm';
  chip.style.backgroundColor = meta?.exists ? rgb565ToCss(meta.color) : 'transparent';
  const text = document.createElement('span');
  text.className = 'bank-text';
  text.textContent = cellText(slot, meta);
  cell.append(marker, chip, text);
  cell.addEventListener('click', () => pressBankCell(bank, entry));

  const assign = document.createElement('button');
  assign.type = 'button';
  assign.className = 'bank-assign';
  assign.textContent = '\u25BC';
  assign.title = translate('bank.assign.title', { bank: letter, fs: entry.label });
  assign.addEventListener('click', () => void openBankPicker(bank, entry));

  split.append(cell, assign);
  td.appendChild(split);
  return td;
}

function bankRow(bank: number, table: { current_bank: number; assigns: readonly number[] }): HTMLTableRowElement {
  const row = document.createElement('tr');
  const current = bank === table.current_bank;
  row.classList.toggle('current', current);
  const head = document.createElement('th');
  const name = document.createElement('button');
  name.type = 'button';
  name.className = 'bank-name';
  name.textContent = `BANK ${BANK_LABELS[bank]}`;
  if (current) {
    name.classList.add('bank-current');
    name.disabled = true;
    name.title = translate('bank.current.title');
  } else {
    name.title = translate('bank.switch.title');
  }
  name.addEventListener('click', () => switchBank(bank));
  head.appendChild(name);
  row.appendChild(head);
  for (const entry of BANK_GRID_SWITCHES) row.appendChild(bankCell(bank, entry, table.assigns));
  return row;
}

export function renderBanks(): void {
  const band = byId('bank-band');
  const grid = byId('bank-grid');
  if (!band || !grid) return;
  const table = bankState.bankAssign;
  band.hidden = table === null;
  if (!table) return;
  grid.replaceChildren(headRow());
  // The next status byte marks the new cells again.
  bankState.engagedSwitch = null;
  for (let bank = 0; bank < BANK_LABELS.length; bank++) grid.appendChild(bankRow(bank, table));
  markBankPickTarget();
}

export function renderSwitchLeds(): void {
  const buffer = editState.editBuffer;
  for (const led of document.querySelectorAll<HTMLElement>('#bank-grid .fs-led')) {
    const on = bankState.engagedSwitch !== null && bankState.engagedSwitch === led.dataset.fs;
    led.classList.toggle('on', on);
    if (on && buffer) {
      const color = rgb565ToCss(presetColor(buffer));
      led.style.background = color;
      led.style.boxShadow = `0 0 6px 1px ${color}`;
    } else {
      led.style.background = '';
      led.style.boxShadow = '';
    }
  }
}

/**
 * Marks the engaged switch's cell as playing, and only while that cell holds the
 * sound the pedal plays: after a program change from MIDI the switch the status
 * byte names may still be the old one.
 */
function markPlayingCell(): void {
  for (const cell of document.querySelectorAll('#bank-grid .bank-cell.fs-now')) cell.classList.remove('fs-now');
  const label = bankState.engagedSwitch;
  const table = bankState.bankAssign;
  const entry = BANK_GRID_SWITCHES.find((e) => e.label === label);
  const bank = engagedBankNow();
  if (!entry || !table || bank === null) return;
  const playing = editState.editingSlot;
  if (playing !== null && cellSlot(table.assigns, bank, entry.pos) !== playing) return;
  for (const cell of document.querySelectorAll<HTMLElement>('#bank-grid .bank-cell')) {
    if (cell.dataset.bank === String(bank) && cell.dataset.fs === entry.label) cell.classList.add('fs-now');
  }
}

/** Runs for every status byte; touches the grid only when the label changes. */
export function setEngagedSwitch(label: string | null): void {
  if (label === bankState.engagedSwitch) return;
  bankState.engagedSwitch = label;
  renderSwitchLeds();
  markPlayingCell();
}

on('bankTableChanged', renderBanks);
// The lit LED takes the colour of the sound in the editor.
on('editChanged', () => {
  if (editState.editBuffer) renderSwitchLeds();
});
on('switchEngaged', setEngagedSwitch);
// The pedal plays another sound: a cell that no longer holds it stops being marked.
on('presetChanged', markPlayingCell);
