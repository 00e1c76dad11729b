// The FIRMWARE page: images on the drive and in the local folder, a two-press
// install and clear, and the eject that lets the pedal apply the update.
import { translate } from '../../i18n';
import { invoke } from '../bridge';
import { showBusy } from '../busy';
import { connection } from '../connection';
import { setConnState } from '../connState';
import { byId, onClick } from '../dom';
import { logEvent } from '../eventLog';
import { clearNotice, failureText, showNotice } from '../notice';
import { on } from '../events';
import { closeStorageManager } from '../pedal/storageManager';
import { LAST_FW_KEY, fwVersionText } from '../pedal/deviceReads';
import { joinStartup } from '../startup';
import type { FirmwareFile } from './driveRecords';
import { errorText, isArmed, nowMs, secondPress } from './pressTwice';
import { visibleText } from '../visibleText';

export const firmwareState = {
  selectedFirmware: null as FirmwareFile | null,
  fwInstallArmedAt: 0,
  fwClearArmedAt: 0,
};

function setFirmwareStatus(text: string): void {
  const status = byId('fw-status');
  if (status) status.textContent = text;
}

function detailLine(className: string, text: string): HTMLDivElement {
  const div = document.createElement('div');
  div.className = className;
  div.textContent = visibleText(text);
  return div;
}

export function firmwareRow(file: FirmwareFile): HTMLTableRowElement {
  const row = document.createElement('tr');
  const cell = document.createElement('td');
  cell.append(detailLine('wav-name', file.file_name));
  cell.append(
    file.valid
      ? detailLine('wav-detail', `${Math.round(file.size / 1024)} KB — ${file.detail}`)
      : detailLine('wav-bad', translate('fw.invalid', { detail: file.detail })),
  );
  row.append(cell);
  return row;
}

function emptyRow(table: HTMLElement, key: string): void {
  const row = document.createElement('tr');
  const cell = document.createElement('td');
  cell.append(detailLine('wav-detail', translate(key)));
  row.append(cell);
  table.append(row);
}

function storedVersion(): string | null {
  try {
    return window.localStorage.getItem(LAST_FW_KEY);
  } catch {
    return null;
  }
}

export function updateFirmwareButtons(): void {
  const install = byId<HTMLButtonElement>('fw-install');
  if (!install) return;
  const selected = firmwareState.selectedFirmware;
  const placeable = selected !== null && selected.valid;
  install.disabled = !placeable;
  const note = byId('fw-note');
  if (!note) return;
  const now = nowMs();
  if (isArmed(firmwareState.fwInstallArmedAt, now) || isArmed(firmwareState.fwClearArmedAt, now)) return;
  note.classList.remove('armed');
  note.textContent = placeable ? translate('fw.note.place', { name: selected.file_name }) : '';
}

export async function refreshFirmwareDeviceList(): Promise<void> {
  const table = byId('fw-device-list');
  if (!table || connection.storageMount === null) return;
  const info = connection.deviceInfo;
  const version = info ? fwVersionText(info) : storedVersion();
  const current = byId('fw-current');
  if (current) current.textContent = version ? translate('fw.current', { v: version }) : '';
  table.replaceChildren();
  let files: FirmwareFile[];
  try {
    files = await invoke<FirmwareFile[]>('storage_fw_status');
  } catch (error) {
    logEvent(`fw status failed: ${errorText(error)}`);
    return;
  }
  // "._" companions are listed too, but the pedal's loader never takes them.
  const loadable = files.filter((file) => !file.file_name.startsWith('._')).length;
  if (loadable > 1) {
    const row = document.createElement('tr');
    const cell = document.createElement('td');
    cell.append(detailLine('wav-bad fw-several', translate('fw.device.several', { n: loadable })));
    row.append(cell);
    table.append(row);
  }
  for (const file of files) table.append(firmwareRow(file));
  if (files.length === 0) emptyRow(table, 'fw.device.empty');
}

export async function refreshFirmwareLocalList(): Promise<void> {
  const table = byId('fw-local-list');
  if (!table) return;
  firmwareState.selectedFirmware = null;
  table.replaceChildren();
  updateFirmwareButtons();
  let files: FirmwareFile[];
  try {
    files = await invoke<FirmwareFile[]>('storage_fw_local_list');
  } catch (error) {
    logEvent(`fw local list failed: ${errorText(error)}`);
    return;
  }
  for (const file of files) {
    const row = firmwareRow(file);
    row.className = 'selectable';
    row.addEventListener('click', () => {
      for (const other of table.querySelectorAll('tr.selected')) other.classList.remove('selected');
      row.classList.add('selected');
      firmwareState.selectedFirmware = file;
      firmwareState.fwInstallArmedAt = 0;
      updateFirmwareButtons();
    });
    table.append(row);
  }
  if (files.length === 0) emptyRow(table, 'fw.local.empty');
}

function showGuide(shown: boolean): void {
  const guide = byId('fw-guide');
  if (guide) guide.hidden = !shown;
}

/**
 * A failed drive change: the drive may already have changed, so its list is
 * read again before the failure shows.
 */
async function reportDriveFailure(operation: string, error: unknown): Promise<void> {
  const text = `${operation} failed: ${errorText(error)}`;
  logEvent(text);
  await refreshFirmwareDeviceList();
  setFirmwareStatus(text);
}

export async function installFirmware(): Promise<void> {
  const selected = firmwareState.selectedFirmware;
  if (!selected?.valid) return;
  const runs = secondPress(
    firmwareState,
    'fwInstallArmedAt',
    byId('fw-note'),
    translate('confirm.schedule_update'),
    updateFirmwareButtons,
  );
  if (!runs) return;
  showBusy(translate('busy.fw_install'));
  try {
    const message = await invoke<string>('storage_fw_install', { path: selected.path });
    logEvent(`FIRMWARE: ${message}`);
    setFirmwareStatus('');
    const guideText = byId('fw-guide-text');
    if (guideText) guideText.textContent = translate('fw.scheduled');
    showGuide(true);
    await refreshFirmwareDeviceList();
  } catch (error) {
    await reportDriveFailure('fw install', error);
  } finally {
    showBusy(null);
    updateFirmwareButtons();
  }
}

export async function clearFirmware(): Promise<void> {
  const runs = secondPress(
    firmwareState,
    'fwClearArmedAt',
    byId('fw-note'),
    translate('confirm.delete_all'),
    updateFirmwareButtons,
  );
  if (!runs) return;
  try {
    const removed = await invoke<string[]>('storage_fw_clear');
    logEvent(`FIRMWARE Clear: ${removed.length > 0 ? removed.join(', ') : '(empty)'}`);
    setFirmwareStatus('');
    showGuide(false);
    await refreshFirmwareDeviceList();
  } catch (error) {
    await reportDriveFailure('fw clear', error);
  }
  updateFirmwareButtons();
}

export async function ejectForFirmware(): Promise<void> {
  showBusy(translate('busy.eject'));
  try {
    const ejected = await invoke<string | null>('msc_eject');
    if (ejected === null) {
      logEvent('FIRMWARE: eject — the pedal drive was not found (it may already be ejected)');
      return;
    }
    closeStorageManager();
    setConnState('conn.ejected_poweroff');
    logEvent(
      'FIRMWARE: ejected — unplug USB and power the pedal from its power supply alone: ' +
        'the update starts and shows its progress on the pedal screen; plugging it in again is detected by itself',
    );
    const awaitNote = byId('fw-await-note');
    if (awaitNote) awaitNote.hidden = false;
  } catch (error) {
    logEvent(`eject failed: ${errorText(error)}`);
  } finally {
    showBusy(null);
  }
}

function bindFirmwareButtons(): void {
  onClick('fw-refresh', () => void refreshFirmwareDeviceList());
  onClick('fw-eject', () => void ejectForFirmware());
  onClick('fw-clear', () => void clearFirmware());
  onClick('fw-install', () => void installFirmware());
  onClick('fw-local-refresh', () => void refreshFirmwareLocalList());
  onClick('fw-local-reveal', () => {
    invoke('storage_fw_local_reveal')
      .then(() => clearNotice('reveal'))
      .catch((error: unknown) => {
        logEvent(`storage_fw_local_reveal failed: ${errorText(error)}`);
        showNotice('reveal', failureText('Open folder', error));
      });
  });
}

joinStartup({ name: 'firmware-buttons', phase: 'wire', place: 120, run: bindFirmwareButtons });
on('storageModeEntered', () => refreshFirmwareDeviceList());
on('storageModeEntered', () => refreshFirmwareLocalList());
