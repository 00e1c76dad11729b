// The keys and menu events that undo and redo on the EDIT page.
import { listen } from '../bridge';
import { byId } from '../dom';
import { logEvent } from '../eventLog';
import { joinStartup } from '../startup';
import { queueUndo, type UndoDirection } from './undoRun';

/** Layers over the EDIT page under which its undo keys mean nothing. */
const BLOCKING_LAYERS = ['confirm-modal', 'saveas-modal', 'restore-modal', 'drop-kind-modal', 'update-modal', 'assign-overlay'];

/** The EDIT page is hidden, or a dialog or overlay over it is shown. */
function undoKeysBlocked(): boolean {
  const editor = byId('editor');
  if (!editor || editor.hidden) return true;
  return BLOCKING_LAYERS.some((id) => {
    const layer = byId(id);
    return layer !== null && !layer.hidden;
  });
}

/** Undo, redo, or null for a key that is neither. */
function undoKeyDirection(e: KeyboardEvent): UndoDirection | null {
  if (!(e.ctrlKey || e.metaKey) || e.altKey) return null;
  const key = e.key.toLowerCase();
  if (key === 'z') return e.shiftKey ? 'redo' : 'undo';
  if (key === 'y' && e.ctrlKey && !e.metaKey) return 'redo';
  return null;
}

// Text fields keep their own text undo, except the header's name, whose
// changes are the page's own steps.
function ownsTextUndo(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement) || target.id === 'hdr-name') return false;
  if (target instanceof HTMLTextAreaElement || target.closest('[contenteditable]:not([contenteditable="false"])')) {
    return true;
  }
  return target instanceof HTMLInputElement && (target.type === 'text' || target.type === 'search');
}

export function onUndoKey(e: KeyboardEvent): void {
  const direction = undoKeyDirection(e);
  if (!direction || undoKeysBlocked() || ownsTextUndo(e.target)) return;
  e.preventDefault();
  void queueUndo(direction);
}

function listenToMenu(event: string, direction: UndoDirection): void {
  listen(event, () => {
    if (!undoKeysBlocked()) void queueUndo(direction);
  }).catch((error: unknown) => logEvent(`listen ${event} failed: ${String(error)}`));
}

joinStartup({
  name: 'undo-keys',
  phase: 'wire',
  place: 270,
  run: () => {
    window.addEventListener('keydown', onUndoKey);
    listenToMenu('menu://undo', 'undo');
    listenToMenu('menu://redo', 'redo');
  },
});
