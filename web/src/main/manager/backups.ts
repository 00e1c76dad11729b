// BACKUPS: a snapshot of all 128 slots into one folder, and the list of them.
import { translate } from '../../i18n';
import { invoke } from '../bridge';
import { connection } from '../connection';
import { byId } from '../dom';
import { SLOT_COUNT } from '../preset/presetImage';
import { editState } from '../preset/editState';
import { logEvent } from '../eventLog';
import { startLongJob } from '../longJobs';
import { errorText } from '../notice';
import { subscribeTelemetry, subscribeViz } from '../pedal/streams';
import { joinStartup } from '../startup';
import { backupStamp, manifestSlot, manifestSlots, manifestText, type ManifestSlot } from './backupFiles';
import { DISARM_CHECK_MS, cell, isArmed, now, rowDate } from './libraryState';
import { openRestoreModal } from './restoreDialog';
import { READ_TRIES, readPreset, readSlotsAhead } from './slotList';

/** One element of `backup_list`. */
export interface BackupEntry {
  dir_name: string;
  path: string;
  manifest: string;
  modified_ms: number;
}

const backupState = { backupRunning: false };

const DELETE_LABEL = 'Delete\u2026';

function setStatus(text: string): void {
  const status = byId('backup-status');
  if (status) status.textContent = text;
}

export async function backupAllSlots(): Promise<void> {
  if (backupState.backupRunning) return;
  backupState.backupRunning = true;
  const job = startLongJob('backup');
  try {
    await subscribeViz(false);
    await subscribeTelemetry(false);
    const files: Array<{ file_name: string; vps: number[] }> = [];
    const slots: ManifestSlot[] = [];
    let n = 0;
    setStatus(`reading ${n}/${SLOT_COUNT}\u2026`);
    for await (const read of readSlotsAhead(SLOT_COUNT, READ_TRIES, readPreset)) {
      const row = manifestSlot(n, read.vps);
      files.push({ file_name: row.file, vps: read.vps });
      slots.push(row);
      if (++n < SLOT_COUNT) setStatus(`reading ${n}/${SLOT_COUNT}\u2026`);
    }
    const at = new Date();
    const stamp = backupStamp(at);
    const manifest = manifestText(at.getTime(), connection.deviceInfo, slots);
    const path = await invoke<string>('backup_save_all', { stamp, files, manifest });
    // A second backup within the same second gets a suffixed folder: name the one made.
    setStatus(`OK \u2192 ${path.split(/[\\/]/).pop() || stamp}`);
    logEvent(`BACKUP ALL ${files.length} slots \u2192 ${path}`);
    await refreshBackupList();
  } catch (error) {
    setStatus(`failed: ${errorText(error)}`);
    logEvent(`backup failed: ${String(error)}`);
  } finally {
    job.end();
    backupState.backupRunning = false;
    await subscribeViz(true);
    await subscribeTelemetry(true);
  }
}

function deleteButton(entry: BackupEntry): HTMLButtonElement {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'backup-del';
  button.title = translate('bak.del.title');
  button.textContent = DELETE_LABEL;
  let armedAt = 0;
  button.addEventListener('click', () => {
    if (!isArmed(armedAt)) {
      armedAt = now();
      button.textContent = translate('confirm.delete');
      setTimeout(() => {
        if (!isArmed(armedAt)) button.textContent = DELETE_LABEL;
      }, DISARM_CHECK_MS);
      return;
    }
    armedAt = 0;
    void deleteBackup(entry.dir_name);
  });
  return button;
}

async function deleteBackup(dirName: string): Promise<void> {
  try {
    await invoke('backup_delete', { dirName });
  } catch (error) {
    logEvent(`backup delete failed: ${String(error)}`);
    return;
  }
  logEvent(`BACKUP DELETE ${dirName}`);
  await refreshBackupList();
}

function backupRow(entry: BackupEntry): HTMLTableRowElement {
  const row = document.createElement('tr');
  const restore = document.createElement('button');
  restore.type = 'button';
  restore.className = 'lib-load';
  restore.title = translate('bak.restore.title');
  restore.textContent = 'Restore\u2026';
  restore.disabled = editState.editBuffer === null;
  restore.addEventListener('click', () => void openRestoreModal(entry));
  const actions = document.createElement('td');
  actions.append(restore, deleteButton(entry));
  row.append(
    cell(entry.dir_name, 'lib-name'),
    cell(translate('lib.slots', { n: manifestSlots(entry.manifest).length }), 'lib-file'),
    cell(rowDate(entry.modified_ms), 'lib-file'),
    actions,
  );
  return row;
}

export async function refreshBackupList(): Promise<void> {
  const list = byId('backup-list');
  if (!list) return;
  let entries: BackupEntry[];
  try {
    entries = await invoke<BackupEntry[]>('backup_list');
  } catch (error) {
    logEvent(`backup_list failed: ${String(error)}`);
    return;
  }
  list.replaceChildren(...entries.map(backupRow));
}

joinStartup({ name: 'backup-list', phase: 'wire', place: 220, run: () => void refreshBackupList() });
