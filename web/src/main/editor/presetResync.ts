// After the pedal changes preset by itself the page reads its sound again. A
// failed read is tried again the way the connect does; until one succeeds the
// page shows the previous sound, says so, and saves nothing from it.
import { emit } from '../events';
import { markSoundUnread, readEditBuffer } from './editBuffer';
import { editState } from '../preset/editState';
import { readNotes, renderReadFailureNotes } from './readFailureNotes';

/** Further reads after a failed one, and the pause before each: as at connect. */
export const RESYNC_RETRIES = 5;
export const RESYNC_RETRY_MS = 400;

let generation = 0;

function pause(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function setRetrying(retrying: boolean): void {
  readNotes.retrying = retrying;
  renderReadFailureNotes();
}

/** Resolves when the pedal's sound was read, or every try failed, or a newer change took over. */
export async function resyncAfterPresetChange(): Promise<void> {
  const mine = ++generation;
  markSoundUnread();
  void emit('editChanged', { wholeSound: false });
  // Stops when a newer change took over, or when something else read the
  // sound (or the connection ended) meanwhile.
  const goOn = (): boolean => mine === generation && editState.soundUnread;
  let read = await readEditBuffer('0xC1 resync', true);
  try {
    for (let c = 1; c <= RESYNC_RETRIES && !read && goOn(); c++) {
      setRetrying(true);
      await pause(RESYNC_RETRY_MS);
      if (!goOn()) break;
      read = await readEditBuffer(`0xC1 resync retry ${c}`, true);
    }
  } finally {
    if (mine === generation) setRetrying(false);
  }
}
