// Files dragged onto the window: the hint overlay, the STORAGE pane under the
// pointer, and one import_dropped per drop reported line by line in a toast.
import { translate } from '../../i18n';
import { invoke, listen } from '../bridge';
import { isBusyShown } from '../busy';
import { connection } from '../connection';
import { byId } from '../dom';
import { logEvent } from '../eventLog';
import { startLongJob } from '../longJobs';
import { joinStartup } from '../startup';
import { STORAGE_KINDS, type DropItem, type DropKind, type DropResult, type StorageKind } from './driveRecords';
import { refreshFirmwareLocalList } from './firmwarePage';
import { refreshLibraryList } from './libraryList';
import { errorText } from './pressTwice';
import { refreshStorageLocal, showDropCopying, storageState } from './storagePage';
import { visibleText } from '../visibleText';

export const DRAG_ENTER_EVENT = 'shell://drag-enter';
export const DRAG_OVER_EVENT = 'shell://drag-over';
export const DRAG_LEAVE_EVENT = 'shell://drag-leave';
export const DRAG_DROP_EVENT = 'shell://drag-drop';

export const DROP_TOAST_MS = 6000;

export const DROP_DEST_FOLDERS: Readonly<Record<DropKind, string>> = {
  preset: 'library/',
  table: 'library/tables/',
  sample: 'library/samples/',
  firmware: 'library/firmware/',
};

/** Physical pixels of the window's content area. */
export interface DropPosition {
  x: number;
  y: number;
}

export interface ToastLine {
  text: string;
  ok: boolean;
}

export const dropState = {
  dropImportRunning: false,
  dropToastTimer: null as number | null,
};

const PANE_IDS: Readonly<Record<StorageKind, string>> = {
  table: 'storage-local-pane-table',
  sample: 'storage-local-pane-sample',
};

export function hideDropOverlay(): void {
  const overlay = byId('drop-overlay');
  if (overlay) overlay.hidden = true;
  for (const pane of document.querySelectorAll('.mgr-pane.drop-target')) pane.classList.remove('drop-target');
}

/** The kind of the STORAGE local pane under a position, while the drive is open. */
export function dropPaneAt(position: DropPosition | null | undefined): StorageKind | null {
  if (!position || connection.storageMount === null) return null;
  const ratio = window.devicePixelRatio || 1;
  let node: Element | null = document.elementFromPoint(position.x / ratio, position.y / ratio);
  for (; node; node = node.parentElement) {
    if (node.id === PANE_IDS.table || node.id === PANE_IDS.sample) {
      return node.id.endsWith('-table') ? 'table' : 'sample';
    }
  }
  return null;
}

export function highlightDropPane(position: DropPosition | null | undefined): void {
  const kind = dropPaneAt(position);
  for (const k of STORAGE_KINDS) byId(PANE_IDS[k])?.classList.toggle('drop-target', k === kind);
}

/** Asks what the dropped WAV files are; null when the user cancels. */
export function askWavKind(count: number): Promise<StorageKind | null> {
  const modal = byId('drop-kind-modal');
  const message = byId('drop-kind-msg');
  if (!modal || !message) return Promise.resolve(null);
  message.textContent = translate('drop.choose.msg', { n: count });
  modal.hidden = false;
  return new Promise((resolve) => {
    const buttons: Array<[string, StorageKind | null]> = [
      ['drop-kind-table', 'table'],
      ['drop-kind-sample', 'sample'],
      ['drop-kind-cancel', null],
    ];
    const handlers: Array<[string, () => void]> = [];
    const finish = (answer: StorageKind | null) => {
      for (const [id, handler] of handlers) byId(id)?.removeEventListener('click', handler);
      modal.removeEventListener('click', onBackdrop);
      window.removeEventListener('keydown', onKey);
      modal.hidden = true;
      resolve(answer);
    };
    const onBackdrop = (event: MouseEvent) => {
      if (event.target === modal) finish(null);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') finish(null);
    };
    for (const [id, answer] of buttons) {
      const handler = () => finish(answer);
      handlers.push([id, handler]);
      byId(id)?.addEventListener('click', handler);
    }
    modal.addEventListener('click', onBackdrop);
    window.addEventListener('keydown', onKey);
  });
}

export function showDropToast(lines: readonly ToastLine[]): void {
  const toast = byId('drop-toast');
  if (!toast || lines.length === 0) return;
  toast.replaceChildren(
    ...lines.map((line) => {
      const div = document.createElement('div');
      div.textContent = visibleText(line.text);
      if (!line.ok) div.className = 'bad';
      return div;
    }),
  );
  toast.hidden = false;
  if (dropState.dropToastTimer !== null) window.clearTimeout(dropState.dropToastTimer);
  dropState.dropToastTimer = window.setTimeout(() => {
    toast.hidden = true;
  }, DROP_TOAST_MS);
}

/**
 * A WAV file is copied untouched; its note tells what placing it into a slot will do
 * (or why that cannot be done yet), so it is never read as done to the copy.
 */
function dropNoteText(result: DropResult): string {
  const wav = result.kind === 'sample' || result.kind === 'table';
  return wav && !result.note.startsWith('copied') ? translate('drop.at_import', { note: result.note }) : result.note;
}

export function fileNameOf(path: string): string {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return cut >= 0 ? path.slice(cut + 1) : path;
}

function extensionOf(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : '';
}

function refreshAfterImport(results: readonly DropResult[]): void {
  const ok = new Set(results.filter((r) => r.ok).map((r) => r.kind));
  if (ok.has('preset')) void refreshLibraryList();
  if (connection.storageMount === null) return;
  if (ok.has('table')) void refreshStorageLocal('table');
  if (ok.has('sample')) void refreshStorageLocal('sample');
  if (ok.has('firmware')) void refreshFirmwareLocalList();
}

/** How many dropped WAV files go into each kind's folder. */
function copiedWavCounts(items: readonly DropItem[]): Map<StorageKind, number> {
  const counts = new Map<StorageKind, number>();
  for (const { kind } of items) {
    if (kind === 'table' || kind === 'sample') counts.set(kind, (counts.get(kind) ?? 0) + 1);
  }
  return counts;
}

/** Handles one drop; never rejects. */
export async function importDroppedPaths(paths: readonly string[], position?: DropPosition | null): Promise<void> {
  if (dropState.dropImportRunning) return;
  if (isBusyShown()) {
    showDropToast([{ text: translate('drop.busy'), ok: false }]);
    return;
  }
  dropState.dropImportRunning = true;
  try {
    const lines: ToastLine[] = [];
    const items: DropItem[] = [];
    const wavs: string[] = [];
    for (const path of paths) {
      const name = fileNameOf(path);
      if (name.startsWith('._') || name === '.DS_Store') continue;
      const extension = extensionOf(name);
      if (extension === 'vps') items.push({ path, kind: 'preset' });
      else if (extension === 'bin') items.push({ path, kind: 'firmware' });
      else if (extension === 'wav') wavs.push(path);
      else if (extension === 'sha256') lines.push({ text: `${name} — ${translate('drop.sidecar')}`, ok: true });
      else lines.push({ text: `${name} — ${translate('drop.unsupported')}`, ok: false });
    }
    if (wavs.length > 0) {
      const kind = dropPaneAt(position) ?? (await askWavKind(wavs.length));
      if (kind === null) {
        for (const path of wavs) lines.push({ text: `${fileNameOf(path)} — ${translate('drop.canceled')}`, ok: false });
      } else {
        for (const path of wavs) items.push({ path, kind });
      }
    }
    if (items.length > 0) {
      const copied = copiedWavCounts(items);
      for (const [kind, count] of copied) showDropCopying(kind, count);
      const copy = startLongJob('copy');
      try {
        const results = await invoke<DropResult[]>('import_dropped', { items, method: storageState.tableMethod });
        for (const result of results) {
          if (result.ok) {
            const note = result.note ? ` — ${dropNoteText(result)}` : '';
            lines.push({
              text: `${result.saved ?? result.file_name} → ${DROP_DEST_FOLDERS[result.kind]}${note}`,
              ok: true,
            });
          } else {
            lines.push({ text: `${result.file_name} — ${result.note}`, ok: false });
          }
        }
        refreshAfterImport(results);
      } catch (error) {
        lines.push({ text: errorText(error), ok: false });
      } finally {
        for (const kind of copied.keys()) showDropCopying(kind, null);
        copy.end();
      }
    }
    for (const line of lines) logEvent(`DROP ${line.ok ? 'OK' : 'NG'}: ${line.text}`);
    showDropToast(lines);
  } catch (error) {
    logEvent(`drop import failed: ${errorText(error)}`);
  } finally {
    dropState.dropImportRunning = false;
  }
}

interface DragPayload {
  paths?: string[];
  position?: DropPosition;
}

export function installDropHandlers(): void {
  const subscribe = (event: string, handler: (payload: DragPayload | null) => void) => {
    listen<DragPayload | null>(event, (e) => handler(e.payload)).catch((error: unknown) =>
      logEvent(`listen ${event} failed: ${errorText(error)}`),
    );
  };
  subscribe(DRAG_ENTER_EVENT, () => {
    if (isBusyShown()) return;
    const overlay = byId('drop-overlay');
    if (overlay) overlay.hidden = false;
  });
  subscribe(DRAG_OVER_EVENT, (payload) => highlightDropPane(payload?.position));
  subscribe(DRAG_LEAVE_EVENT, () => hideDropOverlay());
  subscribe(DRAG_DROP_EVENT, (payload) => {
    hideDropOverlay();
    void importDroppedPaths(payload?.paths ?? [], payload?.position);
  });
  const toast = byId('drop-toast');
  toast?.addEventListener('click', () => {
    toast.hidden = true;
  });
}

joinStartup({ name: 'drop-handlers', phase: 'listen', place: 20, run: installDropHandlers });
