// Keeps the page's copy of the pedal's edit buffer in step: the read (with or
// without a rebase), the full re-render, and the reset when a connection ends.
import { drawAdsrShapes, resetModMonitors } from '../../mirror/telemetryMonitors';
import { invoke } from '../bridge';
import { closeConfirmDialog } from '../confirmDialog';
import { emit } from '../events';
import { logEvent } from '../eventLog';
import { editState, setBaseline } from '../preset/editState';
import { readArrived, readStarting, readWouldRebase, resetSoundModel } from '../preset/soundModel';
import { checkedBaseline, rememberEndedSession, type CheckedBaseline } from './baselineCheck';
import { renderReadFailureNotes } from './readFailureNotes';
import { refreshEditor } from './refreshEditor';
import { asPresetImage, presetName } from '../preset/presetImage';

function rebase(checked: CheckedBaseline): void {
  setBaseline(checked.base, checked.unverified);
  if (checked.resumedSlot !== null) editState.editingSlot = checked.resumedSlot;
  editState.pendingName = null;
  editState.stagedChanges.clear();
  resetModMonitors();
}

/**
 * Reads the pedal's edit buffer into the page. Never rejects; resolves true
 * when the buffer was read. A failed read changes nothing but the log; so
 * does a read started before the copy lost trust (a preset change, a write
 * left unconfirmed), which shows the pedal as it was before that.
 */
export function readEditBuffer(reason: string, withRebase = false): Promise<boolean> {
  const read = readOnce(reason, withRebase, readStarting());
  readsInFlight = Promise.all([readsInFlight, read]).then(() => {});
  return read;
}

let readsInFlight: Promise<void> = Promise.resolve();

/** Resolves once every read started so far has ended (a resync the pedal caused, say). */
export function editBufferReadsSettled(): Promise<void> {
  return readsInFlight;
}

function readFailed(reason: string, error: string): false {
  editState.lastReadError = error;
  logEvent(`edit_buffer_read failed [${reason}]: ${error}`);
  renderReadFailureNotes();
  return false;
}

async function readOnce(reason: string, withRebase: boolean, number: number): Promise<boolean> {
  let answer: unknown;
  try {
    answer = await invoke('edit_buffer_read');
  } catch (error) {
    return readFailed(reason, String(error));
  }
  // The pedal's answer is taken only as 256 whole bytes; anything else is a failed read.
  const image = asPresetImage(answer, 'edit buffer');
  if (typeof image === 'string') return readFailed(reason, image);
  // Checked before the read is taken, so a preset change meanwhile makes both stale.
  const rebasing = withRebase || readWouldRebase(number) || !editState.baselineImage;
  const checked = rebasing ? await checkedBaseline(image) : null;
  const arrived = readArrived(number);
  if (!arrived.take) {
    logEvent(`EDIT_BUFFER_READ [${reason}] ignored: it was asked for before the pedal's sound changed`);
    return false;
  }
  editState.editBuffer = image;
  editState.lastReadError = null;
  const rebased = withRebase || arrived.rebase || !editState.baselineImage;
  // Nothing waits between the two tests, so a rebase always has its check; unknown otherwise.
  if (rebased) rebase(checked ?? { base: image.slice(), unverified: true, resumedSlot: null });
  void emit('bufferRead', { rebased });
  renderEditor();
  renderReadFailureNotes();
  logEvent(`EDIT_BUFFER_READ OK (CRC \u2713)  name="${presetName(image)}"  [${reason}]`);
  return true;
}

/** Redraws everything the buffer shows. */
export function renderEditor(): void {
  refreshEditor();
  drawAdsrShapes(editState.editBuffer);
}

/** Forgets everything that belonged to the connection that just ended. */
export function resetSessionState(): void {
  rememberEndedSession();
  editState.editBuffer = null;
  editState.editingSlot = null;
  editState.appWroteBuffer = false;
  editState.loadedLibraryFile = null;
  editState.seenEngaged = false;
  editState.baselineImage = null;
  editState.baselineUnverified = false;
  editState.pendingName = null;
  editState.lastReadError = null;
  editState.stagedChanges.clear();
  resetSoundModel();
  editState.globalSettings = null;
  closeConfirmDialog();
  // What the later parts kept of the session goes before the page is drawn empty.
  void emit('connectionEnded');
  renderEditor();
  renderReadFailureNotes();
}
