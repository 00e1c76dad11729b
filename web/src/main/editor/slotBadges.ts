// The badge cell of a slot's row: EDITING on the slot being edited, and one
// BANK badge for each bank cell that holds the slot.
import { translate } from '../../i18n';
import { BANK_LABELS, bankState } from './bankState';
import { editState } from './editState';

const TABLE_SWITCHES = ['C', 'L', 'R'] as const;

function badge(text: string): HTMLSpanElement {
  const span = document.createElement('span');
  span.className = 'slot-badge';
  span.textContent = text;
  return span;
}

export function slotBadgesCell(slot: number): HTMLTableCellElement {
  const cell = document.createElement('td');
  cell.className = 'slot-badges';
  if (editState.editingSlot === slot) {
    const editing = badge(translate('badge.editing'));
    editing.classList.add('editing');
    cell.appendChild(editing);
  }
  const assigns = bankState.bankAssign?.assigns ?? [];
  assigns.forEach((held, a) => {
    if (held !== slot) return;
    const bank = BANK_LABELS[Math.floor(a / 3)] ?? '?';
    const fs = TABLE_SWITCHES[a % 3];
    const bankBadge = badge(`BANK ${bank}-${fs}`);
    bankBadge.title = translate('badge.bank.title', { bank, fs });
    cell.appendChild(bankBadge);
  });
  return cell;
}
