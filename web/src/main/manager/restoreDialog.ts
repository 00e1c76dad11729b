// The restore dialog: the slots of one backup, written back one or all.
import { translate } from '../../i18n';
import { invoke } from '../bridge';
import { rgb565ToCss } from '../colors';
import { byId, closeOnBackdrop, onClick, selectRow } from '../dom';
import type { PresetImage } from '../preset/presetImage';
import { slotRewritten } from '../preset/editState';
import { emit } from '../events';
import { slotLabel } from '../preset/slotMeta';
import { logEvent } from '../eventLog';
import { startLongJob, type LongJob } from '../longJobs';
import { failureText } from '../notice';
import { joinStartup } from '../startup';
import { isEmptySlotImage, manifestSlots, restorableRow, type ManifestSlot } from './backupFiles';
import { DISARM_CHECK_MS, cell, colorChip, isArmed, now } from './libraryState';
import { refreshSlotMeta } from './slotList';
import { visibleText } from '../visibleText';

interface BackupRef {
  dir_name: string;
  manifest: string;
}

export interface RestoreState {
  /** The manifest's rows as written; a row that names no whole slot 0–127 is never written. */
  restoreRows: unknown[];
  restoreImages: Map<string, PresetImage>;
  restorePick: ManifestSlot | null;
  restoreAllArmedAt: number;
}

export const restoreState: RestoreState = {
  restoreRows: [],
  restoreImages: new Map(),
  restorePick: null,
  restoreAllArmedAt: 0,
};

const RESTORE_ALL_LABEL = 'Restore ALL\u2026';

/** The Restore ALL running now: Cancel and Disconnect stop it after the slot on the wire. */
let restoreAllJob: LongJob | null = null;

function shownName(name: string): string {
  return name === '' ? '(unnamed)' : visibleText(name);
}

function setStatus(text: string): void {
  const status = byId('restore-status');
  if (status) status.textContent = text;
}

function setRestoreCancelLabel(done: boolean): void {
  const button = byId('restore-cancel');
  if (button) button.textContent = done ? 'Close' : 'Cancel';
}

function updateRestorePick(): void {
  const label = byId('restore-confirm-label');
  const write = byId<HTMLButtonElement>('restore-write');
  const pick = restoreState.restorePick;
  if (label) label.textContent = pick ? translate('restore.to', { n: pick.slot, name: shownName(pick.name) }) : '';
  if (write) write.disabled = !pick;
}

/** True when the backup holds the row's slot as empty. */
function wasEmpty(row: ManifestSlot): boolean {
  const image = restoreState.restoreImages.get(row.file);
  return image !== undefined && isEmptySlotImage(image);
}

function restoreRow(row: ManifestSlot): HTMLTableRowElement {
  const tr = document.createElement('tr');
  const chip = document.createElement('td');
  const empty = wasEmpty(row);
  chip.append(colorChip(empty ? 'transparent' : rgb565ToCss(row.color)));
  const present = restoreState.restoreImages.has(row.file);
  const name = empty ? '(empty)' : shownName(row.name) + (present ? '' : translate('restore.file_missing'));
  tr.append(cell(slotLabel(row.slot), 'slot-no'), chip, cell(name));
  if (!present || empty) {
    tr.style.opacity = '0.4';
    return tr;
  }
  tr.addEventListener('click', () => {
    selectRow(tr);
    restoreState.restorePick = row;
    updateRestorePick();
  });
  return tr;
}

export async function openRestoreModal(entry: BackupRef): Promise<void> {
  const modal = byId('restore-modal');
  const title = byId('restore-title');
  const list = byId('restore-list');
  if (!modal || !title || !list || !byId('restore-status')) return;
  restoreState.restoreRows = manifestSlots(entry.manifest);
  restoreState.restorePick = null;
  restoreState.restoreAllArmedAt = 0;
  restoreState.restoreImages = new Map();
  title.textContent = visibleText(entry.dir_name);
  list.replaceChildren();
  setRestoreCancelLabel(false);
  updateRestorePick();
  modal.hidden = false;
  let files: Array<{ file_name: string; vps: PresetImage }>;
  try {
    files = await invoke('backup_read', { dirName: entry.dir_name });
  } catch (error) {
    setStatus(`read failed: ${String(error)}`);
    return;
  }
  restoreState.restoreImages = new Map(files.map((f) => [f.file_name, f.vps]));
  setStatus(translate('restore.pick'));
  for (const raw of restoreState.restoreRows) {
    const row = restorableRow(raw);
    if (row) list.append(restoreRow(row));
  }
}

/** True when written; false when the backup holds no file for the row, or holds it as empty. Rejects with the write's error. */
async function restoreSlotEntry(row: ManifestSlot): Promise<boolean> {
  const image = restoreState.restoreImages.get(row.file);
  if (!image || isEmptySlotImage(image)) return false;
  await invoke('preset_write', { slot: row.slot, vps: image });
  if (slotRewritten(row.slot, image)) void emit('editChanged', { wholeSound: false });
  await refreshSlotMeta(row.slot);
  return true;
}

export async function restoreSelected(): Promise<void> {
  const pick = restoreState.restorePick;
  if (!pick) return;
  try {
    if (!(await restoreSlotEntry(pick))) return;
  } catch (error) {
    logEvent(`restore failed (slot ${pick.slot}): ${String(error)}`);
    setStatus(failureText(`Restore to slot ${pick.slot}`, error, true));
    return;
  }
  logEvent(`RESTORE slot ${pick.slot} "${pick.name}" OK (PRESET_WRITE)`);
  setStatus(translate('restore.done_one', { n: pick.slot, name: pick.name }));
  setRestoreCancelLabel(true);
}

export async function restoreAll(): Promise<void> {
  if (restoreAllJob) return;
  const button = byId('restore-all');
  if (!isArmed(restoreState.restoreAllArmedAt)) {
    restoreState.restoreAllArmedAt = now();
    if (button) button.textContent = translate('confirm.restore_all');
    setTimeout(() => {
      if (!isArmed(restoreState.restoreAllArmedAt) && button) button.textContent = RESTORE_ALL_LABEL;
    }, DISARM_CHECK_MS);
    return;
  }
  restoreState.restoreAllArmedAt = 0;
  if (button) button.textContent = RESTORE_ALL_LABEL;
  const job = startLongJob('restore');
  restoreAllJob = job;
  let ok = 0;
  let failed = 0;
  let leftEmpty = 0;
  const rows = restoreState.restoreRows;
  // One slot at a time, nothing asked for ahead: a stop then leaves only the slot on the wire.
  try {
    for (const raw of rows) {
      if (job.stopped) break;
      const row = restorableRow(raw);
      if (!row) {
        failed++;
        continue;
      }
      if (wasEmpty(row)) {
        leftEmpty++;
        continue;
      }
      setStatus(`restoring ${row.slot}/${rows.length}\u2026`);
      try {
        if (await restoreSlotEntry(row)) ok++;
        else failed++;
      } catch (error) {
        failed++;
        logEvent(`restore failed (slot ${row.slot}): ${String(error)}`);
      }
    }
  } finally {
    job.end();
    restoreAllJob = null;
  }
  const failedText = failed ? translate('restore.done_failed', { n: failed }) : '';
  const emptyText = leftEmpty ? translate('restore.done_empty', { n: leftEmpty }) : '';
  const head = job.stopped ? translate('restore.stopped', { ok }) : translate('restore.done_all', { ok });
  setStatus(head + failedText + emptyText);
  logEvent(`RESTORE ALL${job.stopped ? ' (stopped)' : ''}: ${ok} OK${failed ? `, ${failed} failed` : ''}`);
  setRestoreCancelLabel(true);
}

/** Cancel: while Restore ALL runs it stops it and the dialog stays to report. */
export function cancelRestore(): void {
  if (restoreAllJob) {
    restoreAllJob.stop();
    return;
  }
  closeRestoreModal();
}

/** A click beside the dialog closes it, but never stops a Restore ALL: a stray click must not leave the pedal half restored. */
function closeOnBackdropClick(): void {
  if (!restoreAllJob) closeRestoreModal();
}

function closeRestoreModal(): void {
  const modal = byId('restore-modal');
  if (modal) modal.hidden = true;
  restoreState.restorePick = null;
  restoreState.restoreAllArmedAt = 0;
}

joinStartup({
  name: 'restore-dialog',
  phase: 'wire',
  place: 210,
  run: () => {
    onClick('restore-write', () => void restoreSelected());
    onClick('restore-all', () => void restoreAll());
    onClick('restore-cancel', cancelRestore);
    closeOnBackdrop('restore-modal', closeOnBackdropClick);
  },
});
