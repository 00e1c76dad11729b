// The road to the pedal in HID mode: eject its drive first, wait for the HID
// interface after an eject, connect, listen, read the pedal's state into the
// page, switch the streams on and watch them. And the way back.
import { translate } from '../../i18n';
import { invoke } from '../bridge';
import { showBusy } from '../busy';
import { FIRMWARE_UPDATE_PAGE_URL, noticeDialog } from '../confirmDialog';
import { connection } from '../connection';
import { setConnState } from '../connState';
import { readEditBuffer, resetSessionState } from '../editor/editBuffer';
import { emit } from '../events';
import { editState } from '../preset/editState';
import { logEvent } from '../eventLog';
import { pedalJobRunning, stopPedalJobs } from '../longJobs';
import { readDeviceInfo, readGlobals, readStatus } from './deviceReads';
import { findPedal } from './findPedal';
import { listenToPedal } from './hidListeners';
import { closeStorageManager, openStorageManager } from './storageManager';
import {
  resetFrameCounts,
  startStreamWatchdog,
  stopStreamWatchdog,
  subscribeTelemetry,
  subscribeViz,
  switchStreamsOff,
} from './streams';

export const EJECT_HID_POLLS = 20;
export const EJECT_HID_POLL_MS = 400;
export const DEVICE_INFO_TRIES = 6;
export const EDIT_BUFFER_RETRIES = 5;
export const EDIT_BUFFER_RETRY_MS = 400;

export const FIRMWARE_PAGE_LINK = 'Firmware update page';

/** Answer of `msc_status`. */
interface DriveMount {
  bsd: string;
  mount: string;
}

function now(): number {
  return performance.now();
}

function seconds(ms: number): string {
  return `${(ms / 1000).toFixed(1)}s`;
}

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// The reads of the sound never reject, but the connect must go on even if one did.
async function settled(run: Promise<unknown> | undefined): Promise<void> {
  try {
    await run;
  } catch {
    // the part logs its own failures
  }
}

function noticeWithFirmwareNote(text: string): void {
  noticeDialog(`${text}\n\n${translate('dlg.fw_note')}`, {
    label: FIRMWARE_PAGE_LINK,
    url: FIRMWARE_UPDATE_PAGE_URL,
  });
}

function reportConnectFailure(error: unknown): void {
  const text = String(error);
  setConnState('conn.connect_failed');
  noticeWithFirmwareNote(translate('dlg.connect_failed', { err: text }));
  logEvent(`connect failed: ${text}`);
}

async function mountedPedalDrive(): Promise<DriveMount | null> {
  try {
    return await invoke<DriveMount | null>('msc_status');
  } catch {
    return null;
  }
}

interface EjectOutcome {
  /** Whether the connect goes on. */
  proceed: boolean;
  ejected: boolean;
  ejectMs: number;
  reenumerateMs: number;
}

async function ejectDriveFirst(auto: boolean, startedAt: number): Promise<EjectOutcome> {
  const outcome: EjectOutcome = { proceed: false, ejected: false, ejectMs: 0, reenumerateMs: 0 };
  let drive: string | null;
  try {
    drive = await invoke<string | null>('msc_eject');
  } catch (error) {
    if (!auto) {
      reportConnectFailure(error);
      return outcome;
    }
    connection.autoConnectVetoed = true;
    logEvent(`自動接続: eject が拒否されたので見送る(${String(error)})`);
    const mounted = await mountedPedalDrive();
    if (mounted) await settled(openStorageManager(mounted.mount));
    return outcome;
  }
  if (drive === null) return { ...outcome, proceed: true };

  outcome.ejectMs = now() - startedAt;
  connection.awaitingHidAfterEject = true;
  closeStorageManager();
  outcome.ejected = true;
  showBusy(translate('busy.eject_wait'));
  setConnState('conn.storage_eject_wait');
  logEvent(`VESPARO ストレージ (${drive}) を eject → HID 再列挙を待機`);
  connection.pedalHidPath = null;

  const pollFrom = now();
  for (let poll = 0; poll < EJECT_HID_POLLS && connection.pedalHidPath === null; poll++) {
    await sleep(EJECT_HID_POLL_MS);
    await findPedal();
  }
  outcome.reenumerateMs = now() - pollFrom;

  if (connection.pedalHidPath === null) {
    logEvent('eject 後 8 秒以内に HID が現れない(旧ファーム 1.0 の典型)');
    setConnState('conn.connect_failed');
    noticeWithFirmwareNote(translate('dlg.hid_missing'));
    return outcome;
  }
  showBusy(translate('busy.connecting'));
  return { ...outcome, proceed: true };
}

function dropListeners(): void {
  const unlisteners = connection.hidUnlisteners;
  connection.hidUnlisteners = [];
  for (const unlisten of unlisteners) unlisten();
}

/** Connects to the pedal; `auto` for the connects no user asked for. */
export async function connectPedal(auto = false): Promise<void> {
  if (connection.connectInProgress) return;
  connection.connectInProgress = true;
  let ejected = false;
  try {
    const startedAt = now();
    const eject = await ejectDriveFirst(auto, startedAt);
    ejected = eject.ejected;
    if (!eject.proceed) return;

    dropListeners();
    // The back end refuses a connect while it still holds an ended connection.
    try {
      await invoke('disconnect');
    } catch {
      // nothing was connected
    }
    await findPedal();
    try {
      await invoke('connect', { path: connection.pedalHidPath });
    } catch (error) {
      reportConnectFailure(error);
      return;
    }
    connection.awaitingHidAfterEject = false;
    connection.autoConnectVetoed = false;
    setConnState('conn.connected');
    resetFrameCounts();
    try {
      connection.hidUnlisteners.push(...(await listenToPedal()));
    } catch (error) {
      reportConnectFailure(error);
      return;
    }

    const syncFrom = now();
    let infoAttempts = DEVICE_INFO_TRIES;
    let failedInfo = 0;
    for (let n = 1; n <= DEVICE_INFO_TRIES; n++) {
      if (await readDeviceInfo()) {
        infoAttempts = n;
        break;
      }
      failedInfo = n;
      if (ejected) showBusy(translate('busy.device_slow', { n }));
    }

    await readStatus();
    await settled(readEditBuffer('initial sync', true));
    for (let c = 1; c <= EDIT_BUFFER_RETRIES && editState.editBuffer === null; c++) {
      if (ejected) showBusy(translate('busy.device_slow', { n: failedInfo + c }));
      await sleep(EDIT_BUFFER_RETRY_MS);
      await settled(readEditBuffer(`initial sync retry ${c}`, true));
    }

    const ejectPart = ejected ? `  (eject ${seconds(eject.ejectMs)} / 再列挙 ${seconds(eject.reenumerateMs)})` : '';
    const syncedAt = now();
    logEvent(
      `CONNECT TIMING  total ${seconds(syncedAt - startedAt)}${ejectPart}` +
        `  同期 ${seconds(syncedAt - syncFrom)} (DEVICE_INFO ${infoAttempts} 回)`,
    );
    if (ejected) showBusy(translate('busy.connecting'));
    await emit('connected');
    await readGlobals();
    await subscribeViz(true);
    await subscribeTelemetry(true);
    startStreamWatchdog();
    void emit('connectFinished');
  } catch (error) {
    // Nothing above throws by design; should something, the page must stay able to connect.
    logEvent(`connect failed: ${String(error)}`);
  } finally {
    connection.connectInProgress = false;
    if (ejected) showBusy(null);
  }
}

export async function disconnectPedal(): Promise<void> {
  stopStreamWatchdog();
  // A long job's calls hold the link: the disconnect goes ahead of them (the back end
  // fails the queued ones at once) rather than switching the streams off behind them.
  const jobHoldsLink = pedalJobRunning();
  stopPedalJobs();
  if (!jobHoldsLink) await switchStreamsOff();
  try {
    await invoke('disconnect');
  } catch (error) {
    logEvent(`disconnect failed: ${String(error)}`);
  }
  // Only now, so the ended connection's "hid://disconnected" may still be heard.
  dropListeners();
  setConnState('conn.disconnected');
  resetSessionState();
}
