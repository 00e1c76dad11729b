// The STORAGE page: the pedal's ten table and ten sample slots beside the local
// staging folders, with export, two-press import and delete.
import { translate } from '../../i18n';
import { invoke, listen } from '../bridge';
import { showBusy } from '../busy';
import { connection } from '../connection';
import { byId, onClick } from '../dom';
import { logEvent } from '../eventLog';
import { clearNotice, failureText, showNotice } from '../notice';
import { storeUserWaveNames } from '../../mirror/oscWave';
import { on } from '../events';
import { joinStartup } from '../startup';
import { STORAGE_KINDS, slotLabel, type LocalWavEntry, type StorageKind, type StorageSlot } from './driveRecords';
import { errorText, isArmed, nowMs, secondPress } from './pressTwice';
import { SUPERSEDED, latestListing } from './latestListing';
import { beginListing, endListing, showCopying, showListingProgress } from './paneWork';
import { describeLocalWav, durationText, noteName, parseIcmtF0, wavFormatText } from './wavText';
import { visibleText } from '../visibleText';
import type { ListingProgressEvent } from '../records';

export type TableMethod = 'auto' | 'slice' | 'pitch';

export const TABLE_METHOD_KEY = 'storage.tableMethod';

export const LISTING_PROGRESS_EVENT = 'storage://listing-progress';

interface KindState {
  sel: StorageSlot | null;
  selLocal: LocalWavEntry | null;
  importArmedAt: number;
  delArmedAt: number;
}

function freshKindState(): KindState {
  return { sel: null, selLocal: null, importArmedAt: 0, delArmedAt: 0 };
}

export const storageState = {
  kinds: { table: freshKindState(), sample: freshKindState() } as Record<StorageKind, KindState>,
  tableMethod: 'auto' as TableMethod,
};

export function toTableMethod(value: unknown): TableMethod {
  return value === 'slice' || value === 'pitch' ? value : 'auto';
}

/** The element named `<name>-<kind>`. */
export function storageEl<T extends HTMLElement = HTMLElement>(name: string, kind: StorageKind): T | null {
  return byId<T>(`${name}-${kind}`);
}

export function setStorageStatus(kind: StorageKind, text: string): void {
  const status = storageEl('storage-status', kind);
  if (status) status.textContent = text;
}

function currentLabel(kind: StorageKind): string {
  const sel = storageState.kinds[kind].sel;
  return sel ? slotLabel(kind, sel.slot) : '';
}

function methodArgs(kind: StorageKind): { method?: TableMethod } {
  return kind === 'table' ? { method: storageState.tableMethod } : {};
}

/** A table row that holds the cells and selects on click. */
function selectableRow(table: HTMLElement, onSelect: () => void): HTMLTableRowElement {
  const row = document.createElement('tr');
  row.className = 'selectable';
  row.addEventListener('click', () => {
    for (const other of table.querySelectorAll('tr.selected')) other.classList.remove('selected');
    row.classList.add('selected');
    onSelect();
  });
  table.append(row);
  return row;
}

function line(className: string, text: string, title?: string): HTMLDivElement {
  const div = document.createElement('div');
  div.className = className;
  div.textContent = visibleText(text);
  if (title !== undefined) div.title = visibleText(title);
  return div;
}

export function updateStorageButtons(kind: StorageKind): void {
  const toLib = storageEl<HTMLButtonElement>('storage-to-lib', kind);
  const toSlot = storageEl<HTMLButtonElement>('storage-to-slot', kind);
  const del = storageEl<HTMLButtonElement>('storage-del', kind);
  if (!toLib || !toSlot || !del) return;
  const state = storageState.kinds[kind];
  const placeable = state.sel !== null && state.selLocal?.importable === true;
  toLib.disabled = !state.sel?.wav;
  toSlot.disabled = !placeable;
  del.disabled = !(state.sel && (state.sel.wav || state.sel.extra_files.length > 0));

  const note = storageEl('storage-note', kind);
  if (!note) return;
  const now = nowMs();
  if (isArmed(state.importArmedAt, now) || isArmed(state.delArmedAt, now)) return;
  note.classList.remove('armed');
  note.textContent = placeable ? translate('sto.note.place', { name: state.selLocal!.file_name, slot: currentLabel(kind) }) : '';
}

function slotRow(table: HTMLElement, kind: StorageKind, slot: StorageSlot): void {
  const row = selectableRow(table, () => {
    const state = storageState.kinds[kind];
    state.sel = slot;
    state.importArmedAt = 0;
    state.delArmedAt = 0;
    updateStorageButtons(kind);
  });
  const number = document.createElement('td');
  number.className = 'slot-no';
  number.textContent = `${slotLabel(kind, slot.slot)} (${(kind === 'table' ? 80 : 90) + slot.slot})`;
  const file = document.createElement('td');
  const wav = slot.wav;
  if (wav) {
    file.append(line('wav-name', wav.file_name));
    let detail = wav.detail;
    const f0 = kind === 'sample' ? parseIcmtF0(wav.icmt) : null;
    if (!wav.valid) detail = translate('sto.rejected', { detail: wav.detail });
    else if (f0 !== null) {
      detail = `${noteName(f0)} · ${durationText(wav.frames, wav.sample_rate, true)}`;
    }
    const format = wavFormatText(wav.sample_rate, wav.bits, wav.channels, wav.frames);
    file.append(line(wav.valid ? 'wav-detail' : 'wav-bad', detail, `${format} — ${wav.detail}`));
  } else {
    file.append(line('wav-empty', '(empty)'));
  }
  if (slot.extra_files.length > 0) {
    file.append(line('wav-warn', translate('sto.extra_files', { names: slot.extra_files.join(', ') })));
  }
  row.append(number, file);
}

export async function refreshStorageSlots(kind: StorageKind): Promise<void> {
  const table = storageEl('storage-slot-list', kind);
  if (!table || connection.storageMount === null) return;
  storageState.kinds[kind].sel = null;
  beginListing(table, translate('sto.slots.reading'));
  updateStorageButtons(kind);
  let slots: StorageSlot[] | typeof SUPERSEDED;
  try {
    slots = await latestListing(`slots-${kind}`, () => invoke<StorageSlot[]>('storage_slots', { kind }));
  } catch (error) {
    endListing(table, null);
    setStorageStatus(kind, `slots failed: ${errorText(error)}`);
    return;
  }
  if (slots === SUPERSEDED) return;
  table.replaceChildren();
  const names: Array<string | null> = [];
  for (let i = 0; i < 10; i++) names.push(slots.find((s) => s.slot === i + 1)?.wav?.file_name ?? null);
  storeUserWaveNames(kind, names);
  for (const slot of slots) slotRow(table, kind, slot);
  endListing(table, null);
  setStorageStatus(kind, '');
}

function localRow(table: HTMLElement, kind: StorageKind, entry: LocalWavEntry): void {
  const row = selectableRow(table, () => {
    const state = storageState.kinds[kind];
    state.selLocal = entry;
    state.importArmedAt = 0;
    updateStorageButtons(kind);
  });
  const cell = document.createElement('td');
  const format = wavFormatText(entry.sample_rate, entry.bits, entry.channels, entry.frames);
  cell.append(line('wav-name', entry.file_name));
  cell.append(
    entry.importable
      ? line('wav-detail', describeLocalWav(kind, entry), `${format} — ${entry.note}`)
      : line('wav-bad', translate('sto.cant_import', { note: entry.note }), `${format} — ${entry.note}`),
  );
  row.append(cell);
}

/**
 * Whether the local listing the pane waits for has been asked of the back end: until
 * then, the progress that arrives is that of the listing before it.
 */
const localCallRuns: Record<StorageKind, boolean> = { table: false, sample: false };

export async function refreshStorageLocal(kind: StorageKind): Promise<void> {
  const table = storageEl('storage-local-list', kind);
  if (!table) return;
  storageState.kinds[kind].selLocal = null;
  // The old rows go: their verdicts may be those of another method, and none should be
  // placed while its file is checked again.
  beginListing(table, translate('sto.local.listing'));
  localCallRuns[kind] = false;
  updateStorageButtons(kind);
  let entries: LocalWavEntry[] | typeof SUPERSEDED;
  try {
    // The method is read when the listing starts, so a change made meanwhile lists again with it.
    entries = await latestListing(`local-${kind}`, () => {
      localCallRuns[kind] = true;
      return invoke<LocalWavEntry[]>('storage_local_list', { kind, ...methodArgs(kind) });
    });
  } catch (error) {
    endListing(table, null);
    setStorageStatus(kind, `library failed: ${errorText(error)}`);
    return;
  }
  if (entries === SUPERSEDED) return;
  table.replaceChildren();
  for (const entry of entries) localRow(table, kind, entry);
  endListing(table, entries.length === 0 ? translate('sto.local.empty') : null);
}

function showLocalListingProgress(progress: ListingProgressEvent): void {
  if (progress.kind !== 'table' && progress.kind !== 'sample') return;
  const table = storageEl('storage-local-list', progress.kind);
  if (!table || !localCallRuns[progress.kind] || !(progress.total > 0)) return;
  showListingProgress(table, translate('sto.local.listing_count', { n: progress.done, total: progress.total }));
}

/** Dropped WAV files on their way into a kind's folder (`count` of them), or none any more (null). */
export function showDropCopying(kind: StorageKind, count: number | null): void {
  const table = storageEl('storage-local-list', kind);
  if (table) showCopying(table, count === null ? null : translate('sto.local.copying', { n: count }));
}

/** All four lists at once, none awaited. */
export function refreshStorageLists(): void {
  for (const kind of STORAGE_KINDS) {
    void refreshStorageSlots(kind);
    void refreshStorageLocal(kind);
  }
}

/** Kinds whose "→ Library" copy is on its way: a second press meanwhile would copy twice. */
const exportsRunning = new Set<StorageKind>();

export async function exportStorageSlot(kind: StorageKind): Promise<void> {
  const sel = storageState.kinds[kind].sel;
  if (!sel?.wav || exportsRunning.has(kind)) return;
  exportsRunning.add(kind);
  try {
    const path = await invoke<string>('storage_export_slot', { kind, slot: sel.slot });
    logEvent(`STORAGE ${slotLabel(kind, sel.slot)} → Library: ${path}`);
    await refreshStorageLocal(kind);
  } catch (error) {
    const text = `storage export failed: ${errorText(error)}`;
    logEvent(text);
    setStorageStatus(kind, text);
  } finally {
    exportsRunning.delete(kind);
  }
}

/**
 * A failed drive change: the back end may have removed files before it
 * failed, so the slots are read again before the failure shows.
 */
async function reportDriveFailure(kind: StorageKind, operation: string, error: unknown): Promise<void> {
  const text = `${operation} failed: ${errorText(error)}`;
  logEvent(text);
  await refreshStorageSlots(kind);
  setStorageStatus(kind, text);
}

export async function importToStorageSlot(kind: StorageKind): Promise<void> {
  const state = storageState.kinds[kind];
  const sel = state.sel;
  const local = state.selLocal;
  if (!sel || !local?.importable) return;
  const label = slotLabel(kind, sel.slot);
  const runs = secondPress(state, 'importArmedAt', storageEl('storage-note', kind), translate('confirm.replace', { label }), () =>
    updateStorageButtons(kind),
  );
  if (!runs) return;
  showBusy(translate('busy.placing'));
  try {
    const message = await invoke<string>('storage_import_wav', {
      kind,
      slot: sel.slot,
      path: local.path,
      ...methodArgs(kind),
    });
    logEvent(`STORAGE Library → ${label}: ${message} (takes effect after Done ejects the drive)`);
    await refreshStorageSlots(kind);
    // A sample longer than a slot holds lost its end: the user sees that, not only the log.
    const trimmed = /trimmed to first (\d+) samples/.exec(message);
    if (trimmed) setStorageStatus(kind, translate('sto.trimmed', { slot: label, n: trimmed[1] }));
  } catch (error) {
    await reportDriveFailure(kind, 'storage import', error);
  } finally {
    showBusy(null);
    updateStorageButtons(kind);
  }
}

export async function deleteStorageSlot(kind: StorageKind): Promise<void> {
  const state = storageState.kinds[kind];
  const sel = state.sel;
  if (!sel) return;
  const label = slotLabel(kind, sel.slot);
  const runs = secondPress(
    state,
    'delArmedAt',
    storageEl('storage-note', kind),
    translate('sto.note.delete', { slot: label }),
    () => updateStorageButtons(kind),
  );
  if (!runs) return;
  try {
    const removed = await invoke<string[]>('storage_delete_slot', { kind, slot: sel.slot });
    logEvent(`STORAGE DELETE ${label}: ${removed.length > 0 ? removed.join(', ') : '(empty)'}`);
    await refreshStorageSlots(kind);
  } catch (error) {
    await reportDriveFailure(kind, 'storage delete', error);
  }
  updateStorageButtons(kind);
}

/** Forgets both selections of every kind (the drive went away). */
export function clearStorageSelections(): void {
  for (const kind of STORAGE_KINDS) {
    const state = storageState.kinds[kind];
    state.sel = null;
    state.selLocal = null;
    state.importArmedAt = 0;
    state.delArmedAt = 0;
    for (const name of ['storage-slot-list', 'storage-local-list']) {
      for (const row of storageEl(name, kind)?.querySelectorAll('tr.selected') ?? []) {
        row.classList.remove('selected');
      }
    }
    updateStorageButtons(kind);
  }
}

function readStoredTableMethod(): TableMethod {
  try {
    return toTableMethod(window.localStorage.getItem(TABLE_METHOD_KEY));
  } catch {
    return 'auto';
  }
}

function bindTableMethod(): void {
  storageState.tableMethod = readStoredTableMethod();
  const select = byId<HTMLSelectElement>('storage-method-table');
  if (!select) return;
  select.value = storageState.tableMethod;
  select.addEventListener('change', () => {
    storageState.tableMethod = toTableMethod(select.value);
    try {
      window.localStorage.setItem(TABLE_METHOD_KEY, storageState.tableMethod);
    } catch {
      // The choice still holds for this run.
    }
    if (connection.storageMount !== null) void refreshStorageLocal('table');
  });
}

function bindKindButtons(): void {
  for (const kind of STORAGE_KINDS) {
    onClick(`storage-slots-refresh-${kind}`, () => void refreshStorageSlots(kind));
    onClick(`storage-local-refresh-${kind}`, () => void refreshStorageLocal(kind));
    onClick(`storage-to-lib-${kind}`, () => void exportStorageSlot(kind));
    onClick(`storage-to-slot-${kind}`, () => void importToStorageSlot(kind));
    onClick(`storage-del-${kind}`, () => void deleteStorageSlot(kind));
    onClick(`storage-local-reveal-${kind}`, () => {
      invoke('storage_local_reveal', { kind })
        .then(() => clearNotice('reveal'))
        .catch((error: unknown) => {
          logEvent(`storage_local_reveal failed: ${errorText(error)}`);
          showNotice('reveal', failureText('Open folder', error));
        });
    });
  }
}

function listenToListingProgress(): void {
  listen<ListingProgressEvent>(LISTING_PROGRESS_EVENT, (event) => {
    if (event.payload) showLocalListingProgress(event.payload);
  }).catch((error: unknown) => logEvent(`listen ${LISTING_PROGRESS_EVENT} failed: ${errorText(error)}`));
}

joinStartup({ name: 'listing-progress', phase: 'listen', place: 25, run: listenToListingProgress });
joinStartup({ name: 'storage-kind-buttons', phase: 'wire', place: 100, run: bindKindButtons });
joinStartup({ name: 'table-method', phase: 'wire', place: 110, run: bindTableMethod });
on('storageModeEntered', refreshStorageLists);
on('storageModeLeft', clearStorageSelections);
