// The file names in the user wave slots of the pedal's drive, as the STORAGE
// page last listed them, kept in local storage across runs.

/** The two kinds of user wave slot on the pedal's drive. */
export type UserWaveKind = 'table' | 'sample';

const KEY_PREFIX = 'userWaves.';

/** Wave index 80 + n shows table slot n + 1 and 90 + n sample slot n + 1. */
const FIRST_USER_TABLE_WAVE = 80;
const FIRST_USER_SAMPLE_WAVE = 90;

/** Entry i: the file name in slot i + 1, or null for an empty slot. Whatever is stored is returned as read. */
export function loadUserWaveNames(kind: UserWaveKind): unknown[] {
  try {
    const text = window.localStorage.getItem(KEY_PREFIX + kind);
    if (text === null) return [];
    const list: unknown = JSON.parse(text);
    return Array.isArray(list) ? list : [];
  } catch {
    // Unreadable storage or text reads as "never listed".
    return [];
  }
}

/** Writes the list; true when local storage took it. */
export function saveUserWaveNames(kind: UserWaveKind, names: ReadonlyArray<string | null>): boolean {
  if (kind !== 'table' && kind !== 'sample') return false;
  try {
    window.localStorage.setItem(KEY_PREFIX + kind, JSON.stringify(names));
    return true;
  } catch {
    return false;
  }
}

/** Which slot a user wave index shows: kind and slot number 1-10 (beyond 10 for a damaged index). */
export function userWaveSlot(index: number): { kind: UserWaveKind; slot: number } {
  return index < FIRST_USER_SAMPLE_WAVE
    ? { kind: 'table', slot: index - FIRST_USER_TABLE_WAVE + 1 }
    : { kind: 'sample', slot: index - FIRST_USER_SAMPLE_WAVE + 1 };
}
