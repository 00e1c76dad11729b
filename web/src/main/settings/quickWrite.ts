// The quick fields beside the scope: their changes go to the pedal at once,
// as one debounced write of the whole image on the one image-write road.
import { logEvent } from '../eventLog';
import { emit, on } from '../events';
import { editState } from '../preset/editState';
import { enqueueImageWrite, reportWrite } from '../editor/imageWriteQueue';
import { QUICK_DEBOUNCE_MS, QUICK_RETRY_MS, settingsState } from './settingsState';
import { recordBufferEdit } from '../history/undoHistory';

function restartTimer(ms: number): void {
  if (settingsState.quickTimer !== null) clearTimeout(settingsState.quickTimer);
  settingsState.quickTimer = setTimeout(() => {
    settingsState.quickTimer = null;
    void flushQuick();
  }, ms);
}

function stopTimer(): void {
  if (settingsState.quickTimer !== null) clearTimeout(settingsState.quickTimer);
  settingsState.quickTimer = null;
}

/** Takes [id, value] pairs; the write follows QUICK_DEBOUNCE_MS after the last change. */
export function queueQuick(entries: ReadonlyArray<readonly [number, number]>): void {
  for (const [id, value] of entries) settingsState.quickPending.set(id, value);
  restartTimer(QUICK_DEBOUNCE_MS);
}

/** Forgets the waiting quick changes and their timer. */
export function dropQuickPending(): void {
  settingsState.quickPending.clear();
  stopTimer();
}

/**
 * Writes the waiting quick changes now. Resolves when the write and its
 * re-read are done, or at once when nothing waits or a write is running.
 */
export async function flushQuick(): Promise<void> {
  stopTimer();
  if (editState.sampleMode) {
    settingsState.quickPending.clear();
    return;
  }
  if (settingsState.quickWriting || !editState.editBuffer || settingsState.quickPending.size === 0) return;
  settingsState.quickWriting = true;
  const session = settingsState.session;
  let snapshot = new Map<number, number>();
  let old: number[] = [];
  const outcome = await enqueueImageWrite({
    // Built when its turn comes, from the buffer the writes before it left,
    // with the newest values; nothing when the connection it belongs to ended.
    image: () => {
      const buffer = editState.editBuffer;
      if (!buffer || session !== settingsState.session || settingsState.quickPending.size === 0) return null;
      snapshot = new Map(settingsState.quickPending);
      old = buffer.slice();
      const image = buffer.slice();
      for (const [id, value] of snapshot) image[id] = value;
      return image;
    },
    reason: 'quick apply',
    afterWrite: (written) => {
      for (const [id, value] of snapshot) {
        // A value changed during the write keeps waiting for the next one.
        if (settingsState.quickPending.get(id) === value) settingsState.quickPending.delete(id);
      }
      logEvent(`QUICK APPLY(id ${[...snapshot.keys()].join(',')}) → EDIT_BUFFER_WRITE OK`);
      recordBufferEdit('quick', old, written);
    },
  });
  reportWrite(outcome, { notice: 'quick-apply', action: 'Quick change', logHead: (ended) => `quick apply ${ended}` });
  if (outcome.kind === 'failed' || outcome.kind === 'refused') {
    // The fields show the copy again: after a refusal or failure nothing of theirs reached the pedal.
    settingsState.quickPending.clear();
    void emit('editChanged', { wholeSound: true });
  } else if (outcome.kind === 'skipped' && outcome.why === 'sample-mode') {
    settingsState.quickPending.clear();
  }
  settingsState.quickWriting = false;
  if (settingsState.quickPending.size > 0 && editState.editBuffer && session === settingsState.session) {
    restartTimer(QUICK_RETRY_MS);
  }
}

on('flushRequested', flushQuick);
// Sample editing on the pedal drops what waits: the pedal owns the sound meanwhile.
on('sampleModeChanged', (sampleMode) => {
  if (sampleMode) dropQuickPending();
});
