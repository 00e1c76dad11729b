// What a list pane says about its list while that is not in: a listing or a copy under
// way on a line at the top, and its "empty" text only once a listing answered with no
// files and nothing runs that could change that.
import { visibleText } from '../visibleText';

interface PaneWork {
  listing: string | null;
  copying: string | null;
  /** The empty text of the latest answer that held no rows; null after one that held some. */
  empty: string | null;
}

const panes = new WeakMap<HTMLElement, PaneWork>();

function workOf(table: HTMLElement): PaneWork {
  let work = panes.get(table);
  if (!work) {
    work = { listing: null, copying: null, empty: null };
    panes.set(table, work);
  }
  return work;
}

function lineRow(className: string, texts: readonly string[]): HTMLTableRowElement {
  const row = document.createElement('tr');
  row.className = className;
  const cell = document.createElement('td');
  for (const text of texts) {
    const div = document.createElement('div');
    div.className = 'wav-detail';
    div.textContent = visibleText(text);
    cell.append(div);
  }
  row.append(cell);
  return row;
}

function draw(table: HTMLElement): void {
  const work = workOf(table);
  for (const row of table.querySelectorAll(':scope > tr.pane-work, :scope > tr.pane-empty')) row.remove();
  const running = [work.listing, work.copying].filter((text): text is string => text !== null);
  if (running.length > 0) table.prepend(lineRow('pane-work', running));
  else if (work.empty !== null) table.append(lineRow('pane-empty', [work.empty]));
}

/** A listing starts: the rows of the last one go, the working line shows `text`. */
export function beginListing(table: HTMLElement, text: string): void {
  const work = workOf(table);
  work.listing = text;
  table.replaceChildren();
  draw(table);
}

/** How far the running listing is; nothing when none runs. */
export function showListingProgress(table: HTMLElement, text: string): void {
  const work = workOf(table);
  if (work.listing === null) return;
  work.listing = text;
  draw(table);
}

/** Whether a listing of the pane is under way. */
export function isListing(table: HTMLElement): boolean {
  return workOf(table).listing !== null;
}

/**
 * The listing ended; the caller has put its rows in. `empty` is the text for an answer
 * with no rows, null when it held some or failed.
 */
export function endListing(table: HTMLElement, empty: string | null): void {
  const work = workOf(table);
  work.listing = null;
  work.empty = empty;
  draw(table);
}

/** Files are being copied into the pane's folder (`text` says so), or no more (null). */
export function showCopying(table: HTMLElement, text: string | null): void {
  workOf(table).copying = text;
  draw(table);
}
