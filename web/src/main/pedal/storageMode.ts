// The user's two ways between the pedal's modes: "Enter storage mode" and
// "Done — eject & connect".
import { translate } from '../../i18n';
import { invoke } from '../bridge';
import { showBusy } from '../busy';
import { connection } from '../connection';
import { setConnState } from '../connState';
import { byId, onClick } from '../dom';
import { editState } from '../preset/editState';
import { logEvent } from '../eventLog';
import { clearNotice, showNotice } from '../notice';
import { on } from '../events';
import { confirmUnsavedSwitch } from '../history/unsavedSwitch';
import { joinStartup } from '../startup';
import { connectPedal } from './connect';
import { mountedDrive } from './driveWatcher';
import { openStorageManager } from './storageManager';

/** How long the switch waits for the drive: this many polls, each after a pause. */
export const MOUNT_WAIT_POLLS = 30;
export const MOUNT_WAIT_PAUSE_MS = 400;

const STORAGE_MODE_BUTTONS = ['hid-storage', 'hid-storage-fw'];

function pause(ms: number): Promise<void> {
  return new Promise((resolve) => window.setTimeout(resolve, ms));
}

/** Enables "Enter storage mode" exactly while the editor holds an edit buffer. */
export function renderStorageModeButtons(): void {
  for (const id of STORAGE_MODE_BUTTONS) {
    const button = byId<HTMLButtonElement>(id);
    if (button) button.disabled = editState.editBuffer === null;
  }
}

/** True when the pedal still answers over HID: it never left for storage mode. */
async function linkStillOpen(): Promise<boolean> {
  try {
    await invoke('status_read');
    return true;
  } catch {
    return false;
  }
}

async function waitForDrive(): Promise<void> {
  for (let poll = 0; poll < MOUNT_WAIT_POLLS; poll++) {
    // The drive watcher may have opened the manager already.
    if (connection.storageMount !== null) return;
    await pause(MOUNT_WAIT_PAUSE_MS);
    const drive = await mountedDrive().catch(() => null);
    if (drive) {
      await openStorageManager(drive.mount);
      return;
    }
  }
  if (connection.storageMount !== null) return;
  if (await linkStillOpen()) {
    setConnState('conn.connected');
    logEvent('MODE_SWITCH: ペダルは HID のまま(ストレージモードに入らなかった)');
    showNotice('storage-mode', translate('storage.switch_ignored'));
    return;
  }
  setConnState('conn.storage_mount_missing');
}

/** Asks the connected pedal to become a drive and opens the manager on it. */
export async function enterStorageMode(): Promise<void> {
  showBusy(translate('busy.storage_switch'));
  try {
    try {
      await invoke('mode_switch_to_storage');
    } catch (error) {
      logEvent(`mode switch failed: ${String(error)}`);
      return;
    }
    clearNotice('storage-mode');
    // The pedal leaves HID by itself; no disconnect is sent. The drive watcher
    // may have opened the manager while the switch was answered.
    if (connection.storageMount === null) setConnState('conn.storage_switching');
    logEvent('MODE_SWITCH → ストレージモードへ。マウントを待ってマネージャを開く');
    await waitForDrive();
  } finally {
    showBusy(null);
  }
}

/**
 * The buttons' way in: the pedal drops its edit buffer when it becomes a
 * drive, so unsaved edits get the same question a bank switch asks.
 */
export function askThenEnterStorageMode(): void {
  confirmUnsavedSwitch(translate('dlg.storage_unsaved'), () => enterStorageMode());
}

/** "Done": ejects the drive and connects, under the busy overlay. */
export async function ejectAndConnect(): Promise<void> {
  showBusy(translate('busy.eject'));
  try {
    await connectPedal();
  } catch {
    // The connect flow reports its own failures.
  } finally {
    showBusy(null);
  }
}

joinStartup({
  name: 'storage-mode-buttons',
  phase: 'listen',
  place: 40,
  run: () => {
    for (const id of STORAGE_MODE_BUTTONS) onClick(id, askThenEnterStorageMode);
  },
});
joinStartup({
  name: 'eject-and-connect',
  phase: 'wire',
  place: 80,
  run: () => {
    onClick('storage-done', () => void ejectAndConnect());
    onClick('editor-eject-connect', () => void ejectAndConnect());
  },
});
joinStartup({
  name: 'editor-connect',
  phase: 'wire',
  place: 90,
  run: () => onClick('editor-connect', () => void connectPedal()),
});

on('editChanged', renderStorageModeButtons);
