// When the page's copy of the pedal's sound stops being trusted (the pedal
// changed preset or left sample editing, or a write went unconfirmed), the
// page reads the sound again. A failed read is tried again the way the
// connect does; until one succeeds the page says so and writes and saves
// nothing built from the copy.
import { emit, on } from '../events';
import { readEditBuffer } from './editBuffer';
import { markSoundUnread, soundRefusal, soundTrusted } from '../preset/soundModel';
import { readNotes, renderReadFailureNotes } from './readFailureNotes';

/** Further reads after a failed one, and the pause before each: as at connect. */
export const RESYNC_RETRIES = 5;
export const RESYNC_RETRY_MS = 400;

let generation = 0;
let running: Promise<void> | null = null;

function pause(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function setRetrying(retrying: boolean): void {
  readNotes.retrying = retrying;
  renderReadFailureNotes();
}

/**
 * Reads until the copy is trusted again. Resolves when a read succeeded, or
 * every try failed, or a newer resync took over.
 */
function resyncSound(reason: string): Promise<void> {
  const mine = ++generation;
  // Stops when a newer one took over, or when something else read the sound
  // (or the connection ended) meanwhile.
  const goOn = (): boolean => mine === generation && !soundTrusted();
  const run = (async () => {
    let read = await readEditBuffer(reason);
    try {
      for (let c = 1; c <= RESYNC_RETRIES && !read && goOn(); c++) {
        setRetrying(true);
        await pause(RESYNC_RETRY_MS);
        if (!goOn()) break;
        read = await readEditBuffer(`${reason} retry ${c}`);
      }
    } finally {
      if (mine === generation) {
        setRetrying(false);
        running = null;
      }
    }
  })();
  running = run;
  return run;
}

/** Resolves when no re-read of the sound runs any more. */
export async function soundResyncSettled(): Promise<void> {
  while (running) await running;
}

/** The pedal's sound changed where the page could not follow (sample editing); read it later. */
export function markSoundChangedOnPedal(): void {
  markSoundUnread();
  void emit('editChanged', { wholeSound: false });
}

/** The pedal changed preset by itself. */
export function resyncAfterPresetChange(): Promise<void> {
  markSoundChangedOnPedal();
  return resyncSound('0xC1 resync');
}

/** Reads the sound again unless it is trusted or a re-read already runs. */
export function resyncIfUntrusted(reason: string): void {
  if (!soundTrusted() && !running) void resyncSound(reason);
}

// A write went out and its answer never came: the pedal may hold it or not, so read what it holds.
on('soundUnconfirmed', () => {
  void emit('editChanged', { wholeSound: false });
  void resyncSound('unconfirmed write');
});

/**
 * Why a write or save built from the copy must not go ahead now, or null.
 * A refusal also starts a re-read when none runs, so trying again later works.
 */
export function untrustedRefusal(): string | null {
  const refusal = soundRefusal();
  if (refusal) resyncIfUntrusted('re-read before writing');
  return refusal;
}
