import { translate } from '../i18n';
import { byId } from './dom';

interface BusyElements {
  overlay: HTMLElement;
  text: HTMLElement;
  bar: HTMLElement;
  fill: HTMLElement;
  sub: HTMLElement;
}

function busyElements(): BusyElements | null {
  const overlay = byId('busy-overlay');
  const text = byId('busy-text');
  const bar = byId('busy-prog');
  const fill = byId('busy-prog-fill');
  const sub = byId('busy-sub');
  if (!overlay || !text || !bar || !fill || !sub) return null;
  return { overlay, text, bar, fill, sub };
}

/**
 * Shows the modal busy overlay with an already translated text, or hides it
 * for null (keeping the old text). Either way the progress bar goes away, so
 * every new busy text starts without one.
 */
export function showBusy(text: string | null): void {
  const el = busyElements();
  if (!el) return;
  if (text === null) {
    el.overlay.hidden = true;
  } else {
    el.text.textContent = text;
    el.overlay.hidden = false;
  }
  el.bar.hidden = true;
  el.sub.hidden = true;
}

/** Whether the busy overlay is on screen. */
export function isBusyShown(): boolean {
  const overlay = byId('busy-overlay');
  return overlay !== null && !overlay.hidden;
}

export type ProgressPhase = 'write' | 'verify' | 'update' | (string & {});

function phaseLabel(phase: ProgressPhase): string {
  if (phase === 'write') return translate('busy.write');
  if (phase === 'update') return translate('upd.downloading');
  return translate('busy.verify');
}

function kilobytes(bytes: number): number {
  return Math.floor(bytes / 1024 + 0.5);
}

/**
 * Shows how far the running operation is, under the busy text. Ignored while
 * no busy overlay is shown or without a positive total. The percentage is not
 * capped at 100.
 */
export function showBusyProgress(phase: ProgressPhase, done: number, total: number): void {
  const el = busyElements();
  if (!el || el.overlay.hidden) return;
  if (!(total > 0) || !Number.isFinite(done)) return;
  const percent = Math.floor((done / total) * 100);
  el.bar.hidden = false;
  el.sub.hidden = false;
  el.fill.style.width = `${percent}%`;
  el.sub.textContent = `${phaseLabel(phase)} ${percent}% (${kilobytes(done)}/${kilobytes(total)} KB)`;
}
