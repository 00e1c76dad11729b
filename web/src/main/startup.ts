import { applyDictionary } from '../i18n';
import { getVersion, listen } from './bridge';
import { showBusyProgress } from './busy';
import { bindConfirmDialog } from './confirmDialog';
import { installContextMenuRule } from './contextMenu';
import { byId } from './dom';
import { clearEventLog, logEvent } from './eventLog';
import { bindPageTabs, showPage } from './pages';
import type { ProgressEvent } from './records';
import { bindSiteLink } from './site';

/**
 * The start-up steps in the order they run. The frame runs its own steps; a
 * step that belongs to another part of the page runs the function that part
 * registers for it (registerStartupStep), and is skipped until that part exists.
 */
export const STARTUP_STEPS = [
  'hide-drawers', // frame
  'context-menu', // frame
  'dictionary', // frame
  'progress-listener', // frame
  'drop-handlers', // installDropHandlers()
  'connect-buttons', // #hid-connect -> connectPedal(), #hid-disconnect -> disconnectPedal
  'storage-mode-buttons', // #hid-storage, #hid-storage-fw -> enterStorageMode
  'scope-fullscreen', // #scope-fs-btn, #scope-canvas dblclick, #scope-fs, Escape -> toggleScopeFullscreen
  'editor-cards', // buildEditorCards()
  'quick-fields', // mountQuickFields()
  'settings-cards', // buildSettingsCards()
  'mirror', // initMirror(): after the cards, before the first refresh
  'editor-refresh', // refreshEditor()
  'settings-staging', // #settings-apply -> applyStaged, #settings-discard -> discardStaged
  'pages', // frame: showPage('edit'), then the tabs
  'list-search', // #slot-search -> filterRows, #lib-search -> applyLibrarySearch
  'library-load', // #lib-load -> loadLibraryEntry(selectedLibraryEntry)
  'midi-learn', // capture-phase input listener on #editor -> learnFromParam
  'library-buttons', // #lib-save, #lib-refresh, #lib-reveal
  'library-list', // refreshLibraryList()
  'eject-and-connect', // #storage-done, #editor-eject-connect -> ejectAndConnect
  'editor-connect', // #editor-connect -> connectPedal()
  'storage-kind-buttons', // per storage kind: refresh, export, import, delete, reveal
  'table-method', // #storage-method-table
  'firmware-buttons', // #fw-refresh, #fw-eject, #fw-clear, #fw-install, #fw-local-refresh, #fw-local-reveal
  'drive-watcher', // startDriveWatcher()
  'version', // frame
  'site-link', // frame
  'update-controls', // #hdr-update, #update-now, #update-later, #update-modal backdrop
  'update-check', // checkAppUpdate(), run by the frame UPDATE_CHECK_DELAY_MS after start-up
  'slot-transfer-buttons', // #slots-refresh, #xfer-to-lib, #xfer-to-slot
  'library-entry-actions', // #lib-rename-input, #lib-rename, #lib-dup, #lib-del, #backup-all
  'log-clear', // frame
  'restore-dialog', // #restore-write, #restore-all, #restore-cancel, #restore-modal backdrop
  'backup-list', // refreshBackupList()
  'header-name', // #hdr-name input
  'header-save', // #hdr-save
  'header-set-default', // #hdr-setdef
  'confirm-dialog', // frame
  'undo-keys', // undo and redo keys, "menu://undo", "menu://redo"
  'save-as', // #hdr-saveas and the picker's buttons
  'stream-buttons', // #viz-on, #viz-off
  'screen-capture', // #screen-capture, #screen-save
  'find-pedal', // findPedal(), then an automatic connectPedal(true) when a pedal was found
] as const;

export type StartupStep = (typeof STARTUP_STEPS)[number];

/** Delay between start-up and the first self-update check. */
export const UPDATE_CHECK_DELAY_MS = 3000;

const FRAME_STEPS: Readonly<Partial<Record<StartupStep, () => void>>> = {
  'hide-drawers': hideDeveloperDrawers,
  'context-menu': installContextMenuRule,
  dictionary: () => applyDictionary(),
  'progress-listener': listenToStorageProgress,
  pages: () => {
    showPage('edit');
    bindPageTabs();
  },
  version: showVersion,
  'site-link': bindSiteLink,
  'log-clear': () => byId('log-clear')?.addEventListener('click', clearEventLog),
  'confirm-dialog': bindConfirmDialog,
};

const registered = new Map<StartupStep, () => void>();

/**
 * Lets another part of the page plug its start-up work into the fixed order.
 * Register at module load, before DOMContentLoaded. For 'update-check' the
 * function is the check itself; the frame schedules it.
 */
export function registerStartupStep(step: StartupStep, run: () => void): void {
  if (FRAME_STEPS[step]) throw new Error(`start-up step ${step} belongs to the frame`);
  if (registered.has(step)) throw new Error(`start-up step ${step} is already registered`);
  registered.set(step, run);
}

function hideDeveloperDrawers(): void {
  for (const id of ['log-drawer', 'legacy']) {
    const drawer = byId(id);
    if (drawer) drawer.hidden = true;
  }
}

function listenToStorageProgress(): void {
  listen<ProgressEvent>('storage://progress', (e) => {
    const p = e.payload;
    if (p) showBusyProgress(p.phase, p.done, p.total);
  }).catch((error: unknown) => logEvent(`listen storage://progress failed: ${String(error)}`));
}

function showVersion(): void {
  getVersion()
    .then((version) => {
      const el = byId('app-version');
      if (el) el.textContent = `v${version}`;
    })
    .catch(() => {});
}

function runStep(step: StartupStep): void {
  const run = FRAME_STEPS[step] ?? registered.get(step);
  if (!run) return;
  try {
    if (step === 'update-check') {
      window.setTimeout(run, UPDATE_CHECK_DELAY_MS);
    } else {
      run();
    }
  } catch (error) {
    // One broken step must not keep the rest of the page from starting.
    logEvent(`start-up step ${step} failed: ${error instanceof Error ? error.message : String(error)}`);
  }
}

/** The DOMContentLoaded handler: wires the whole page; runs once per load. */
export function onDomReady(): void {
  for (const step of STARTUP_STEPS) runStep(step);
}
