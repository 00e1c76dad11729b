// Keeps the page in step with the pedal's drive: a poll every two seconds that
// either ejects a newly mounted drive and connects, or opens the manager on it.
import { invoke } from '../bridge';
import { connection } from '../connection';
import { logEvent } from '../eventLog';
import { lastView } from '../pages';
import { joinStartup } from '../startup';
import { connectPedal } from './connect';
import { closeStorageManager, openStorageManager } from './storageManager';

export const DRIVE_POLL_MS = 2000;

/** Answer of `msc_status`: the volume's device node and its mount point. */
export interface DriveMount {
  bsd: string;
  mount: string;
}

export interface DriveWatchState {
  /** The watcher's interval; null before it starts. It never stops. */
  driveWatchTimer: number | null;
}

export const driveWatchState: DriveWatchState = { driveWatchTimer: null };

/** The drive `msc_status` reports, or null; a rejection is passed on. */
export async function mountedDrive(): Promise<DriveMount | null> {
  const drive = await invoke<DriveMount | null>('msc_status');
  return drive && typeof drive.mount === 'string' ? drive : null;
}

/** Decides what a newly seen drive leads to. */
export async function onDriveMounted(mount: string): Promise<void> {
  if (connection.awaitingHidAfterEject) {
    // Ejected for a connect, no HID device came, and the drive is back: the
    // pedal runs a firmware that cannot be used over HID.
    connection.awaitingHidAfterEject = false;
    connection.autoConnectVetoed = true;
    logEvent('STORAGE: eject 後に HID が現れないまま再マウント → 旧ファーム(1.0)と判定。自動接続は見送る');
    await openStorageManager(mount);
    return;
  }
  const view = lastView();
  if (!connection.autoConnectVetoed && (view === 'edit' || view === 'library')) {
    logEvent(`STORAGE: ${mount} をマウント検出(${view.toUpperCase()} ページ)→ 自動で eject → HID 接続`);
    await connectPedal(true);
    return;
  }
  await openStorageManager(mount);
}

async function watchTick(): Promise<void> {
  if (connection.connectInProgress) return;
  const drive = await mountedDrive();
  // A connect that began while the status was asked owns the drive now.
  if (connection.connectInProgress) return;
  if (drive && connection.storageMount === null) {
    await onDriveMounted(drive.mount);
  } else if (!drive && connection.storageMount !== null) {
    logEvent('STORAGE: ボリュームが外された(外部 eject)→ HID 再接続');
    closeStorageManager();
    void connectPedal();
  }
}

function tick(): void {
  // A failed status request or step is simply tried again on the next tick.
  watchTick().catch(() => {});
}

/** Starts the watcher once: a first poll at once, then every DRIVE_POLL_MS. */
export function startDriveWatcher(): void {
  if (driveWatchState.driveWatchTimer !== null) return;
  driveWatchState.driveWatchTimer = window.setInterval(tick, DRIVE_POLL_MS);
  tick();
}

joinStartup({ name: 'drive-watcher', phase: 'wire', place: 130, run: startDriveWatcher });
