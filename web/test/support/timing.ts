// Ways to let the page's promise chains and timers run in a test.
import { vi } from 'vitest';

/** Fakes every clock the page reads, so timers fire only when a test moves time. */
export function fakeClock(): void {
  vi.useFakeTimers({
    toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date', 'performance'],
  });
}

/** Lets a few turns of pending promise callbacks run, without moving any clock. */
export async function flushPromises(): Promise<void> {
  for (let i = 0; i < 5; i++) await Promise.resolve();
}

/** Under a fake clock: fires the timers due now, and the promise callbacks they start. */
export async function runDueTimers(): Promise<void> {
  await vi.advanceTimersByTimeAsync(0);
}

/** Under real timers: waits one turn of the event loop, so every pending promise chain runs to its next wait. */
export function nextTask(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}
