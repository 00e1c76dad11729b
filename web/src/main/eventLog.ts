import { byId } from './dom';
import { visibleLines } from './visibleText';

/** The number of lines the developer event log keeps. */
export const EVENT_LOG_LINES = 20;

function twoDigits(n: number): string {
  return String(n).padStart(2, '0');
}

/** Local time as hh:mm:ss.mmm on a 24-hour clock. */
export function logStamp(at: Date): string {
  return (
    `${twoDigits(at.getHours())}:${twoDigits(at.getMinutes())}:${twoDigits(at.getSeconds())}` +
    `.${String(at.getMilliseconds()).padStart(3, '0')}`
  );
}

/**
 * Adds a developer line at the top of the event log; the log keeps the newest
 * EVENT_LOG_LINES lines, so a text with line breaks takes several of them.
 */
export function logEvent(text: string): void {
  const log = byId('event-log');
  if (!log) return;
  const next = `${logStamp(new Date())}  ${visibleLines(String(text))}\n${log.textContent ?? ''}`;
  log.textContent = next.split('\n').slice(0, EVENT_LOG_LINES).join('\n');
}

/** Empties the event log (its Clear button). */
export function clearEventLog(): void {
  const log = byId('event-log');
  if (log) log.textContent = '';
}
