// What a bank cell and a bank button do: what the pedal's footswitches do,
// with a question first when unsaved edits would be lost.
import { translate } from '../../i18n';
import { invoke } from '../bridge';
import { logEvent } from '../eventLog';
import { confirmUnsavedSwitch } from '../history/unsavedSwitch';
import { bankLetter, bankState, cellSlot, engagedBankNow, recallFootswitch, type SwitchEntry } from './bankState';
import { writeBankAssign } from './bankTable';
import { editState } from '../preset/editState';
import { enqueueImageWrite } from '../editor/imageWriteQueue';
import { slotLabel, slotMetaCache } from '../preset/slotMeta';

export function bypassEngaged(label: string): Promise<void> {
  return invoke('engage_ctrl', { engage: false }).then(
    () => logEvent(`FS ${label} \u2192 バイパス(ENGAGE_CTRL)`),
    (error: unknown) => {
      const text = String(error);
      logEvent(
        text.includes('Unsupported')
          ? 'bypass failed: このファームは ENGAGE_CTRL(0x1A) 非対応です。リモートバイパスにはファーム更新が必要(本体では通常どおり踏んでバイパスできます)'
          : `bypass failed: ${text}`,
      );
    },
  );
}

/** Makes the bank current when it is not, then recalls the cell's slot on its switch. */
export async function recallBankCell(bank: number, entry: SwitchEntry): Promise<void> {
  const table = bankState.bankAssign;
  if (!table) return;
  const prefix = `BANK ${bankLetter(bank)} / FS ${entry.label}`;
  try {
    if (bank !== table.current_bank) await writeBankAssign(bank, table.assigns.slice());
    const slot = cellSlot((bankState.bankAssign ?? table).assigns, bank, entry.pos);
    await invoke('preset_recall', { slot, footswitch: recallFootswitch(entry.label) });
    logEvent(`${prefix} エンゲージ: slot ${slot} を RECALL(0xC1 で再同期)`);
  } catch (error) {
    logEvent(`${prefix} recall failed: ${String(error)}`);
  }
}

export async function doBankSwitch(bank: number, discard: boolean): Promise<void> {
  if (!bankState.bankAssign) return;
  if (bankState.engagedSwitch !== null) await bypassEngaged(bankState.engagedSwitch);
  const letter = bankLetter(bank);
  try {
    if (discard && editState.baselineImage) {
      const outcome = await enqueueImageWrite({
        image: () => editState.baselineImage?.slice() ?? null,
        reason: 'discard edits',
        rebase: true,
        afterWrite: () => {
          editState.appWroteBuffer = true;
        },
      });
      if (outcome.kind === 'failed') throw outcome.error;
      if (outcome.kind === 'refused') throw outcome.reason;
      if (outcome.kind === 'skipped') throw `edit buffer not written (${outcome.why})`;
    }
    const table = bankState.bankAssign;
    if (!table) throw 'the bank table is no longer known';
    await writeBankAssign(bank, table.assigns.slice());
    logEvent(`BANK ${letter} へ切替(バイパス)`);
  } catch (error) {
    logEvent(`BANK ${letter} switch failed: ${String(error)}`);
  }
}

/** A click on a cell: the engaged one bypasses, any other recalls. */
export function pressBankCell(bank: number, entry: SwitchEntry): void {
  const table = bankState.bankAssign;
  if (!table || !editState.editBuffer) return;
  if (editState.sampleMode) {
    logEvent('本体サンプル編集中はフットスイッチ操作できません(RECALL がサンプル画面と衝突)');
    return;
  }
  if (bankState.engagedSwitch === entry.label && engagedBankNow() === bank) {
    void bypassEngaged(entry.label);
    return;
  }
  const slot = cellSlot(table.assigns, bank, entry.pos);
  const message = translate('dlg.switch_unsaved', { n: slotLabel(slot), name: slotMetaCache.get(slot)?.name ?? '' });
  confirmUnsavedSwitch(message, () => recallBankCell(bank, entry));
}

export function switchBank(bank: number): void {
  const table = bankState.bankAssign;
  if (!table || !editState.editBuffer || bank === table.current_bank) return;
  if (editState.sampleMode) {
    logEvent('本体サンプル編集中はバンクを切り替えられません');
    return;
  }
  confirmUnsavedSwitch(translate('dlg.bank_unsaved', { bank: bankLetter(bank) }), (discard) => doBankSwitch(bank, discard));
}
