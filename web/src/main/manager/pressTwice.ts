// Confirmation by a second press: a press arms, a press within the window runs.

const ARM_WINDOW_MS = 4000;
/** The armed label or note returns this long after arming, unless armed again. */
const ARM_RESET_MS = 4200;

/** The page's monotonic clock. */
export function nowMs(): number {
  return performance.now();
}

/** Whether a control armed at `armedAt` (0: never) is armed now. */
export function isArmed(armedAt: number, now = nowMs()): boolean {
  return armedAt !== 0 && now - armedAt < ARM_WINDOW_MS;
}

/** Whether a press at `now` arms (true) rather than runs the action. */
function pressArms(armedAt: number, now = nowMs()): boolean {
  return armedAt === 0 || now - armedAt > ARM_WINDOW_MS;
}

/**
 * After arming: calls `restore` once ARM_RESET_MS has passed, unless the
 * control was armed again meanwhile (`armedAt` reads the current time).
 */
function restoreAfterArming(armedAt: () => number, restore: () => void): void {
  window.setTimeout(() => {
    if (nowMs() - armedAt() >= ARM_WINDOW_MS) restore();
  }, ARM_RESET_MS);
}

/** Puts a note into its armed look with a text. */
function showArmedNote(note: HTMLElement | null, text: string): void {
  if (!note) return;
  note.classList.add('armed');
  note.textContent = text;
}

/**
 * One press of a control that runs on its second press. The armed time lives
 * in `state[key]`. A first press arms it, shows `text` in `note` and calls
 * `restore` once the window has passed, and answers false; a press within the
 * window disarms it and answers true: run the action now.
 */
export function secondPress<K extends string>(
  state: Record<K, number>,
  key: K,
  note: HTMLElement | null,
  text: string,
  restore: () => void,
): boolean {
  if (pressArms(state[key])) {
    state[key] = nowMs();
    showArmedNote(note, text);
    restoreAfterArming(() => state[key], restore);
    return false;
  }
  state[key] = 0;
  return true;
}

export { errorText } from '../notice';
