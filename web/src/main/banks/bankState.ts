// The page's copy of the pedal's footswitch bank table and the engaged marks.
// The table numbers a bank's switches C, L, R; the grid shows them L, C, R;
// the recall command numbers them L, C, R again. Both numberings are the
// pedal's own, so each has its constant here.
import type { BankAssign } from '../records';

export const BANK_LABELS = ['A', 'B', 'C'] as const;

export type SwitchLabel = 'L' | 'C' | 'R';

/** Where a switch's slot sits among its bank's three entries of the table. */
export const BANK_POSITION: Readonly<Record<SwitchLabel, number>> = { C: 0, L: 1, R: 2 };

export interface SwitchEntry {
  label: SwitchLabel;
  pos: number;
}

/** The grid's columns from left to right. */
export const BANK_GRID_SWITCHES: readonly SwitchEntry[] = [
  { label: 'L', pos: 1 },
  { label: 'C', pos: 0 },
  { label: 'R', pos: 2 },
];

/** The `footswitch` argument of `preset_recall`. */
export const RECALL_FOOTSWITCH: Readonly<Record<SwitchLabel, number>> = { L: 0, C: 1, R: 2 };

export interface BankState {
  /** The pedal's table; null until read, after a failed read and after a disconnect. */
  bankAssign: BankAssign | null;
  /** The label marked as engaged in the grid, or null. */
  engagedSwitch: string | null;
  /** The bank the engaged switch is marked in; null means the table's current bank. */
  engagedBank: number | null;
}

export const bankState: BankState = {
  bankAssign: null,
  engagedSwitch: null,
  engagedBank: null,
};

export function bankLetter(bank: number | null | undefined): string {
  return (bank !== null && bank !== undefined && BANK_LABELS[bank]) || '?';
}

/** The recall's number for a switch label; 0 for anything else. */
export function recallFootswitch(label: string | null | undefined): number {
  return RECALL_FOOTSWITCH[label as SwitchLabel] ?? 0;
}

/** The slot of a bank and switch position in a table's entries; 0 when missing. */
export function cellSlot(assigns: readonly number[], bank: number, pos: number): number {
  return assigns[bank * 3 + pos] ?? 0;
}

/** The bank in which the engaged switch counts as engaged. */
export function engagedBankNow(): number | null {
  return bankState.engagedBank ?? bankState.bankAssign?.current_bank ?? null;
}
