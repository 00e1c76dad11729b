// The badges of a slot row: the slot being edited, and the bank cells that
// hold it.
import { translate } from '../../i18n';
import { editState } from '../preset/editState';
import { BANK_LABELS, bankState } from './bankState';

const SWITCH_LETTERS = ['C', 'L', 'R'];
const SWITCH_NAMES = ['CENTER', 'LEFT', 'RIGHT'];

export function slotBadgesCell(slot: number): HTMLTableCellElement {
  const td = document.createElement('td');
  td.className = 'slot-badges';
  if (editState.editingSlot === slot) {
    const badge = document.createElement('span');
    badge.className = 'slot-badge editing';
    badge.textContent = translate('badge.editing');
    td.append(badge);
  }
  const assigns = bankState.bankAssign?.assigns ?? [];
  assigns.forEach((assigned, p) => {
    if (assigned !== slot || p > 8) return;
    const bank = BANK_LABELS[Math.floor(p / 3)]!;
    const badge = document.createElement('span');
    badge.className = 'slot-badge';
    badge.textContent = `BANK ${bank}-${SWITCH_LETTERS[p % 3]!}`;
    badge.title = translate('badge.bank.title', { bank, fs: SWITCH_NAMES[p % 3]! });
    td.append(badge);
  });
  return td;
}
