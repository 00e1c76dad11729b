// The self-update offer: a badge in the header, a dialog shown once, and the
// download under the busy overlay. Everything below the page's few calls (the
// release server, the signature check, the installer) is the shell's.
import { translate } from '../../i18n';
import { invoke, listen } from '../bridge';
import { showBusy, showBusyProgress } from '../busy';
import { byId, closeOnBackdrop, onClick } from '../dom';
import { logEvent } from '../eventLog';
import { joinStartup } from '../startup';

/** A download progress event of the shell's updater. */
export type DownloadEvent =
  | { event: 'Started'; data: { contentLength?: number } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished'; data: Record<string, never> };

/** A newer release the shell's updater offers. */
export interface UpdateHandle {
  version: string;
  currentVersion: string;
  body: string | null;
  downloadAndInstall(onEvent: (e: DownloadEvent) => void): Promise<void>;
}

/** What "plugin:updater|check" answers for a newer release. */
interface OfferedRelease {
  rid: number;
  version: string;
  currentVersion: string;
  body?: string | null;
}

/** Delay between start-up and the first self-update check. */
export const UPDATE_CHECK_DELAY_MS = 3000;

export const DOWNLOAD_PROGRESS_EVENT = 'updater://download-progress';

export interface UpdateState {
  /** The offered update; set once, never cleared. */
  pendingUpdate: UpdateHandle | null;
  /** An install runs (or the program is restarting); refuses a second one. */
  updateInstalling: boolean;
}

export const updateState: UpdateState = {
  pendingUpdate: null,
  updateInstalling: false,
};

function handleFor(offer: OfferedRelease): UpdateHandle {
  return {
    version: String(offer.version),
    currentVersion: String(offer.currentVersion),
    body: typeof offer.body === 'string' ? offer.body : null,
    async downloadAndInstall(onEvent) {
      const unlisten = await listen<DownloadEvent>(DOWNLOAD_PROGRESS_EVENT, (e) => {
        if (e.payload && typeof e.payload === 'object') onEvent(e.payload);
      });
      try {
        await invoke('plugin:updater|download_and_install', { rid: offer.rid });
      } finally {
        unlisten();
      }
    },
  };
}

/** Asks the shell whether a newer version exists. */
export async function checkForUpdate(): Promise<UpdateHandle | null> {
  const offer = await invoke<OfferedRelease | null>('plugin:updater|check');
  return offer ? handleFor(offer) : null;
}

/** Restarts the application. */
export async function relaunch(): Promise<void> {
  await invoke('plugin:process|restart');
}

export function showUpdateBadge(): void {
  const badge = byId('hdr-update');
  if (!badge) return;
  const update = updateState.pendingUpdate;
  badge.hidden = update === null;
  if (!update) return;
  badge.textContent = `UPDATE v${update.version}`;
  badge.title = translate('upd.title', { v: update.version });
}

export function fillUpdateModal(): void {
  const update = updateState.pendingUpdate;
  if (!update) return;
  const msg = byId('update-msg');
  const notes = byId('update-notes');
  if (msg) {
    msg.textContent = translate('upd.msg', { v: update.version, cur: update.currentVersion });
  }
  if (notes) {
    // Release notes are outside text: only ever a text node.
    const text = (update.body ?? '').trim();
    notes.textContent = text;
    notes.hidden = text === '';
  }
}

export function showUpdateModal(show: boolean): void {
  if (show) fillUpdateModal();
  const modal = byId('update-modal');
  if (modal) modal.hidden = !show;
}

export async function checkAppUpdate(): Promise<void> {
  let update: UpdateHandle | null;
  try {
    update = await checkForUpdate();
  } catch (error) {
    logEvent(`app update check failed: ${String(error)}`);
    return;
  }
  if (!update) return;
  updateState.pendingUpdate = update;
  showUpdateBadge();
  showUpdateModal(true);
  logEvent(`app update available: ${update.currentVersion} -> ${update.version}`);
}

export async function installAppUpdate(): Promise<void> {
  const update = updateState.pendingUpdate;
  if (!update || updateState.updateInstalling) return;
  updateState.updateInstalling = true;
  showBusy(translate('busy.update', { v: update.version }));
  let total = 0;
  let received = 0;
  try {
    await update.downloadAndInstall((e) => {
      if (e.event === 'Started') {
        total = Number(e.data?.contentLength) || 0;
      } else if (e.event === 'Progress') {
        received += Number(e.data?.chunkLength) || 0;
        showBusyProgress('update', received, total);
      }
    });
    logEvent('app update installed — relaunching');
    await relaunch();
  } catch (error) {
    logEvent(`app update failed: ${String(error)}`);
    showBusy(null);
    updateState.updateInstalling = false;
  }
}

function bindUpdateControls(): void {
  onClick('hdr-update', () => void installAppUpdate());
  onClick('update-now', () => {
    showUpdateModal(false);
    void installAppUpdate();
  });
  onClick('update-later', () => showUpdateModal(false));
  closeOnBackdrop('update-modal', () => showUpdateModal(false));
}

joinStartup({ name: 'update-controls', phase: 'wire', place: 160, run: bindUpdateControls });
joinStartup({
  name: 'update-check',
  phase: 'wire',
  place: 170,
  delayMs: UPDATE_CHECK_DELAY_MS,
  run: () => void checkAppUpdate(),
});
