// The storage manager: the mounted state of the STORAGE and FIRMWARE pages,
// open on one drive at a time. The pages fill their lists when told it opened.
import { byId } from '../dom';
import { connection } from '../connection';
import { setConnState } from '../connState';
import { logEvent } from '../eventLog';
import { emit } from '../events';
import { lastView, showPage } from '../pages';

function showMountedState(open: boolean): void {
  for (const [band, idle] of [
    ['storage-band', 'storage-idle'],
    ['fw-band', 'fw-idle'],
  ] as const) {
    const bandEl = byId(band);
    const idleEl = byId(idle);
    if (bandEl) bandEl.hidden = !open;
    if (idleEl) idleEl.hidden = open;
  }
  byId('editor')?.classList.toggle('storage', open);
}

/** Opens the manager on the drive with this root path; a second open keeps the first path. */
export async function openStorageManager(mount: string): Promise<void> {
  if (connection.storageMount !== null) return;
  connection.storageMount = mount;
  showMountedState(true);
  const mountEl = byId('storage-mount');
  if (mountEl) {
    mountEl.textContent = mount;
    mountEl.title = mount;
  }
  setConnState('conn.storage_mode', { mount });
  logEvent(`STORAGE: ${mount} をマウント検出 → マネージャを開く`);
  void emit('storageModeEntered', { mount });
  const awaitNote = byId('fw-await-note');
  if (awaitNote) awaitNote.hidden = true;
}

/**
 * Closes the manager. The state line, the lists and the shown mount path stay;
 * FIRMWARE stays in view so that its eject note can be read.
 */
export function closeStorageManager(): void {
  if (connection.storageMount === null) return;
  connection.storageMount = null;
  void emit('storageModeLeft');
  showMountedState(false);
  if (lastView() !== 'firmware') showPage('edit');
}
