// The page's notice line: a user action that failed, said where the user sees
// it on any page (the developer log is hidden). One failure shows at a time;
// the action that put it there takes it away when it next succeeds.
import { byId } from './dom';
import { visibleText } from './visibleText';

const notice = { source: null as string | null };

/** The exchange's text when a request was sent and its answer never came. */
const NO_ANSWER = 'no response to request';

/** A rejection as the text a status or notice line shows. */
export function errorText(error: unknown): string {
  return typeof error === 'string' ? error : error instanceof Error ? error.message : String(error);
}

/** The request went out and no answer came: the pedal may or may not have done it. */
export function sentWithoutAnswer(error: unknown): boolean {
  return errorText(error).startsWith(NO_ANSWER);
}

/**
 * "<action> failed: <reason>"; for a write already sent whose answer was lost,
 * "<action> not confirmed by the pedal: <reason>", since it may have landed.
 */
export function failureText(action: string, error: unknown, sentWrite = false): string {
  const reason = errorText(error);
  if (sentWrite && sentWithoutAnswer(reason)) return `${action} not confirmed by the pedal: ${reason}`;
  return `${action} failed: ${reason}`;
}

export function showNotice(source: string, text: string): void {
  const line = byId('page-notice');
  const shown = byId('page-notice-text');
  if (!line || !shown) return;
  notice.source = source;
  shown.textContent = visibleText(text);
  line.hidden = false;
  const close = byId('page-notice-close');
  if (close) close.onclick = () => clearNotice();
}

/** Hides the notice; with a source, only when that action put it there. */
export function clearNotice(source?: string): void {
  if (source !== undefined && notice.source !== source) return;
  notice.source = null;
  const line = byId('page-notice');
  if (line) line.hidden = true;
}
