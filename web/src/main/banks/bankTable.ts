// The pedal's bank table: reading it, writing it, the names of the slots it
// holds, and what the pedal's own notices change in it.
import { invoke } from '../bridge';
import { logEvent } from '../eventLog';
import { emit, on } from '../events';
import type { BankAssign } from '../records';
import { bankLetter, bankState } from './bankState';
import { asPresetMeta, slotMetaCache } from '../preset/slotMeta';

const TABLE_CELLS = 9;

function asBankAssign(answer: unknown, what = 'bank_assign_read answer'): BankAssign | string {
  if (typeof answer !== 'object' || answer === null) return `${what} is not a record`;
  const { current_bank: bank, assigns } = answer as Record<string, unknown>;
  if (!Number.isInteger(bank)) return `${what} has no current bank`;
  if (!Array.isArray(assigns) || assigns.length !== TABLE_CELLS || !assigns.every((s) => Number.isInteger(s))) {
    return `${what} has not ${TABLE_CELLS} slots`;
  }
  return { current_bank: bank as number, assigns: (assigns as number[]).slice() };
}

/** Reads the table; never rejects. A pedal without one simply shows no panel. */
export async function readBankAssign(reason: string): Promise<void> {
  let assign: BankAssign | string;
  try {
    assign = asBankAssign(await invoke('bank_assign_read'));
  } catch (error) {
    assign = String(error);
  }
  if (typeof assign === 'string') {
    bankState.bankAssign = null;
    void emit('bankTableChanged');
    logEvent(`bank_assign_read failed [${reason}]: ${assign}(旧ファームなら未対応)`);
    return;
  }
  bankState.bankAssign = assign;
  if (bankState.engagedBank === null) bankState.engagedBank = assign.current_bank;
  logEvent(`BANK_ASSIGN_READ OK bank=${bankLetter(assign.current_bank)} [${assign.assigns.join(',')}] [${reason}]`);
  void emit('bankTableChanged');
  await loadBankSlotMeta();
}

/** Reads the names of assigned slots the cache lacks; the first failure ends it quietly. */
export async function loadBankSlotMeta(): Promise<void> {
  const assign = bankState.bankAssign;
  if (!assign) return;
  let stored = 0;
  for (const slot of new Set(assign.assigns)) {
    if (slotMetaCache.has(slot)) continue;
    let meta;
    try {
      meta = asPresetMeta(await invoke('preset_meta_read', { slot }));
    } catch {
      break;
    }
    if (typeof meta === 'string') break;
    slotMetaCache.set(slot, meta);
    stored++;
  }
  if (stored > 0) void emit('bankTableChanged');
}

/**
 * Writes the table; null keeps the pedal's current bank. Rejects with the
 * command's error text, and then nothing of the page's copy changes.
 */
export async function writeBankAssign(bank: number | null, assigns: readonly number[]): Promise<void> {
  await invoke('bank_assign_write', { currentBank: bank ?? 255, assigns: [...assigns] });
  bankState.bankAssign = {
    current_bank: bank ?? bankState.bankAssign?.current_bank ?? 0,
    assigns: [...assigns],
  };
  void emit('bankTableChanged');
}

/** The pedal reported its table (the connect flow logs the notice). */
export function onBankAssign(assign: BankAssign): void {
  const taken = asBankAssign(assign, 'the reported table');
  if (typeof taken === 'string') {
    logEvent(`NOTIFY_BANK_ASSIGN ignored: ${taken}`);
    return;
  }
  bankState.bankAssign = taken;
  void emit('bankTableChanged');
  void loadBankSlotMeta();
}

/** The engaged bank follows the table's current bank; the marks wait for the next status byte. */
export function onPresetChangeForBanks(): void {
  bankState.engagedBank = bankState.bankAssign?.current_bank ?? null;
  bankState.engagedSwitch = null;
}

on('connected', () => readBankAssign('initial sync'));
on('bankTableReported', onBankAssign);
on('presetChanged', onPresetChangeForBanks);
// The engaged bank goes too, whoever ended the connection: a later connect
// must not mark a switch in a bank the pedal no longer plays.
on('connectionEnded', () => {
  bankState.bankAssign = null;
  bankState.engagedBank = null;
  void emit('bankTableChanged');
});
