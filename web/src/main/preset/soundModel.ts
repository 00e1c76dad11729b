// How far the page's copy of the pedal's sound can be trusted, and which
// parameter values the page sent that the pedal may still echo. Every road
// that writes or saves the sound asks here first; the copy itself (buffer,
// baseline, pending name) is the edit state beside it.
import { emit } from '../events';

/**
 * In step: the copy is what the pedal holds, as far as the page can know.
 * Unread: the pedal changed its sound (a preset change, sample editing) and
 * no read started since has succeeded. Not confirmed: a write was sent and its
 * answer never came, so the pedal may or may not hold it.
 */
export type SoundTrust = 'in-step' | 'unread' | 'unconfirmed';

/** How long after its request ended a sent value is still taken for the page's own. */
export const ECHO_WINDOW_MS = 200;

interface SentValue {
  value: number;
  /** When its request ended; null while it is in flight. */
  endedAt: number | null;
}

interface SoundModel {
  trust: SoundTrust;
  /** Reads of the edit buffer started so far; each read carries its number. */
  readsStarted: number;
  /** The first read whose success makes the copy trusted again. */
  firstTrustedRead: number;
  /** That read also becomes the clean baseline: the pedal plays another sound. */
  rebaseOnRead: boolean;
  /** Per parameter, the values sent whose echo may still come: a multiset, oldest first. */
  sent: Map<number, SentValue[]>;
}

export const soundModel: SoundModel = {
  trust: 'in-step',
  readsStarted: 0,
  firstTrustedRead: 0,
  rebaseOnRead: false,
  sent: new Map(),
};

function now(): number {
  return performance.now();
}

export function soundTrusted(): boolean {
  return soundModel.trust === 'in-step';
}

/** The pedal changed its sound: only a read started from now on shows it again, and becomes the baseline. */
export function markSoundUnread(): void {
  soundModel.trust = 'unread';
  soundModel.rebaseOnRead = true;
  soundModel.firstTrustedRead = soundModel.readsStarted + 1;
}

/**
 * A write went out and its answer never came: only a read started from now
 * on tells what the pedal holds, and the part that reads is told. An unread
 * copy stays unread (it still needs its new baseline).
 */
export function markSoundUnconfirmed(): void {
  if (soundModel.trust !== 'unread') soundModel.trust = 'unconfirmed';
  soundModel.firstTrustedRead = soundModel.readsStarted + 1;
  void emit('soundUnconfirmed');
}

/** A read of the edit buffer starts; its number goes back to readArrived. */
export function readStarting(): number {
  return ++soundModel.readsStarted;
}

/**
 * What a read that succeeded may do: `take` its bytes as the copy, and
 * `rebase` on them. A read started before the copy lost trust takes nothing:
 * it shows the pedal as it was before whatever made the copy untrusted.
 */
export function readArrived(number: number): { take: boolean; rebase: boolean } {
  if (soundModel.trust === 'in-step') return { take: true, rebase: false };
  if (number < soundModel.firstTrustedRead) return { take: false, rebase: false };
  const rebase = soundModel.rebaseOnRead;
  soundModel.trust = 'in-step';
  soundModel.rebaseOnRead = false;
  return { take: true, rebase };
}

/** Whether a read with this number, arriving now, would become the clean baseline (it changes nothing). */
export function readWouldRebase(number: number): boolean {
  return soundModel.trust !== 'in-step' && soundModel.rebaseOnRead && number >= soundModel.firstTrustedRead;
}

const SOUND_UNREAD_REASON = 'the pedal changed preset and its sound has not been read since (the page shows the previous sound)';
const SOUND_UNCONFIRMED_REASON =
  'the pedal did not confirm the last change and its sound has not been read since (the page may show a sound the pedal does not hold)';

/** Why nothing may be written or saved from the page's copy now, or null when it may. */
export function soundRefusal(): string | null {
  if (soundModel.trust === 'unread') return SOUND_UNREAD_REASON;
  if (soundModel.trust === 'unconfirmed') return SOUND_UNCONFIRMED_REASON;
  return null;
}

/** A parameter value goes to the pedal; its echo is expected from now on. */
export function paramSending(id: number, value: number): void {
  const values = soundModel.sent.get(id) ?? [];
  values.push({ value, endedAt: null });
  soundModel.sent.set(id, values);
}

/** The request that carried the value ended, answered or not. */
export function paramRequestEnded(id: number, value: number): void {
  const entry = soundModel.sent.get(id)?.find((sent) => sent.value === value && sent.endedAt === null);
  if (entry) entry.endedAt = now();
}

/**
 * The pedal reported this value: true, and one sent value is used up, when
 * it is the echo of a value the page sent (still in flight, or ended less
 * than ECHO_WINDOW_MS ago); false for a change made on the pedal.
 */
export function takeEcho(id: number, value: number): boolean {
  const values = soundModel.sent.get(id);
  if (!values) return false;
  const at = now();
  const live = values.filter((sent) => sent.endedAt === null || at - sent.endedAt < ECHO_WINDOW_MS);
  const found = live.findIndex((sent) => sent.value === value);
  if (found >= 0) live.splice(found, 1);
  if (live.length > 0) soundModel.sent.set(id, live);
  else soundModel.sent.delete(id);
  return found >= 0;
}

/** The connection ended: the next one starts in step. What was sent stays, as the link's own record. */
export function resetSoundModel(): void {
  soundModel.trust = 'in-step';
  soundModel.rebaseOnRead = false;
  soundModel.firstTrustedRead = 0;
}
