// The library pane's rows. A library can hold thousands of files, so each file
// is kept as its image bytes and the texts its row shows, and only the rows in
// view of the scrolling box (and a margin around them) exist as table rows;
// spacers above and below the table keep the box's scroll height. The search
// matches the same text a row shows, over all files.
import { rgb565ToCss } from '../colors';
import { byId } from '../dom';
import { presetColor, presetName } from '../preset/presetImage';
import { cell, colorChip, rowDate, type LibraryEntry } from './libraryState';

/** One listed file: its record with the image held as bytes, and its row's texts. */
export interface ListedFile {
  file_name: string;
  path: string;
  image: Uint8Array;
  modified_ms: number;
  name: string;
  date: string;
  /** The row's text in upper case, as the search compares it. */
  searchText: string;
}

export interface LibraryViewHandlers {
  select(file: ListedFile): void;
  open(file: ListedFile): void;
}

/** Rows drawn beyond each edge of the box, so a scroll step shows rows at once. */
const MARGIN_ROWS = 20;
/** Until a row was measured; rows do not wrap (styled so), so all are as high. */
const FALLBACK_ROW_PX = 22;
/** The box's highest size, for a box not laid out yet. */
const FALLBACK_BOX_PX = 320;

interface ViewState {
  files: ListedFile[];
  /** Indexes into `files` that the search lets through, in list order. */
  shown: number[];
  selected: ListedFile | null;
  rowPx: number;
  /** The first and the end index into `shown` of the rows now drawn. */
  drawnFrom: number;
  drawnTo: number;
  /** The search text the shown files were let through by. */
  query: string;
  /** The table whose events are wired. */
  boundTable: HTMLElement | null;
}

const view: ViewState = {
  files: [],
  shown: [],
  selected: null,
  rowPx: 0,
  drawnFrom: 0,
  drawnTo: 0,
  query: '',
  boundTable: null,
};

const fileOfRow = new WeakMap<Element, ListedFile>();

export function entryName(image: ArrayLike<number>): string {
  return presetName(image) || '(unnamed)';
}

export function listedFile(entry: LibraryEntry): ListedFile {
  const image = Uint8Array.from(entry.vps);
  const name = entryName(image);
  const date = rowDate(entry.modified_ms);
  return {
    file_name: entry.file_name,
    path: entry.path,
    image,
    modified_ms: entry.modified_ms,
    name,
    date,
    searchText: (name + entry.file_name + date).toUpperCase(),
  };
}

/** The record of a listed file, its image as the list of byte values the page passes on. */
export function libraryEntry(file: ListedFile): LibraryEntry {
  return { file_name: file.file_name, path: file.path, vps: Array.from(file.image), modified_ms: file.modified_ms };
}

function listBox(table: HTMLElement): HTMLElement | null {
  return table.parentElement;
}

// Spacers are the box's own children around the table, never rows of it.
function spacer(table: HTMLElement, where: 'before' | 'after'): HTMLElement {
  const id = `lib-list-${where}`;
  let element = byId(id);
  if (!element) {
    element = document.createElement('div');
    element.id = id;
    element.setAttribute('aria-hidden', 'true');
    if (where === 'before') table.before(element);
    else table.after(element);
  }
  return element;
}

function fileRow(file: ListedFile): HTMLTableRowElement {
  const row = document.createElement('tr');
  const chipCell = document.createElement('td');
  chipCell.append(colorChip(rgb565ToCss(presetColor(file.image))));
  row.append(chipCell, cell(file.name, 'lib-name'), cell(file.file_name, 'lib-file'), cell(file.date, 'lib-file'));
  if (file === view.selected) row.classList.add('selected');
  fileOfRow.set(row, file);
  return row;
}

function rowHeight(table: HTMLElement): number {
  if (view.rowPx === 0) {
    const measured = table.querySelector('tr')?.getBoundingClientRect().height ?? 0;
    if (measured > 0) view.rowPx = measured;
  }
  return view.rowPx || FALLBACK_ROW_PX;
}

/** Draws the rows in view; `force` redraws even when the same rows are drawn. */
function draw(force: boolean): void {
  const table = byId<HTMLTableElement>('lib-list');
  if (!table) return;
  const box = listBox(table);
  const rowPx = rowHeight(table);
  const boxPx = box?.clientHeight || FALLBACK_BOX_PX;
  const scrolled = box?.scrollTop ?? 0;
  const count = view.shown.length;
  const first = Math.min(count, Math.max(0, Math.floor(scrolled / rowPx) - MARGIN_ROWS));
  const end = Math.min(count, Math.ceil((scrolled + boxPx) / rowPx) + MARGIN_ROWS);
  if (!force && first === view.drawnFrom && end === view.drawnTo) return;
  view.drawnFrom = first;
  view.drawnTo = end;
  const rows: HTMLTableRowElement[] = [];
  for (let at = first; at < end; at++) rows.push(fileRow(view.files[view.shown[at]!]!));
  table.replaceChildren(...rows);
  spacer(table, 'before').style.height = `${first * rowPx}px`;
  spacer(table, 'after').style.height = `${(count - end) * rowPx}px`;
  // The first drawing is where a row can first be measured: draw again to the true height.
  if (view.rowPx === 0 && rows.length > 0 && rowHeight(table) !== FALLBACK_ROW_PX) draw(true);
}

function onRowEvent(event: Event, act: (file: ListedFile) => void): void {
  const row = (event.target as Element | null)?.closest('tr');
  const file = row ? fileOfRow.get(row) : undefined;
  if (row && file) act(file);
}

/** Wires the table's row clicks and the box's scrolling once; the handlers act on listed files. */
export function bindLibraryView(handlers: LibraryViewHandlers): void {
  const table = byId('lib-list');
  if (!table || view.boundTable === table) return;
  view.boundTable = table;
  table.addEventListener('click', (event) =>
    onRowEvent(event, (file) => {
      markSelected(file);
      handlers.select(file);
    }),
  );
  table.addEventListener('dblclick', (event) => onRowEvent(event, handlers.open));
  const box = listBox(table);
  box?.addEventListener('scroll', () => draw(false), { passive: true });
  // A list drawn while its page was hidden had no row to measure; once the box
  // is laid out (or its size changes), measure again and redraw.
  if (box && typeof ResizeObserver !== 'undefined') {
    new ResizeObserver(() => {
      view.rowPx = 0;
      draw(true);
    }).observe(box);
  }
}

function markSelected(file: ListedFile | null): void {
  view.selected = file;
  const table = byId('lib-list');
  if (!table) return;
  for (const row of Array.from(table.querySelectorAll('tr'))) {
    row.classList.toggle('selected', fileOfRow.get(row) === file);
  }
}

/** The search text the pane's search field holds, as rows are matched against it. */
function searchQuery(): string {
  return (byId<HTMLInputElement>('lib-search')?.value ?? '').trim().toUpperCase();
}

/** Lets through the files whose row text holds the search field's text, and draws them. */
export function applyLibrarySearch(): void {
  const query = searchQuery();
  // A new search shows its matches from the top; a listing again keeps the place.
  if (query !== view.query) {
    view.query = query;
    const table = byId('lib-list');
    if (table) {
      const box = listBox(table);
      if (box) box.scrollTop = 0;
    }
  }
  const shown: number[] = [];
  view.files.forEach((file, index) => {
    if (query === '' || file.searchText.includes(query)) shown.push(index);
  });
  view.shown = shown;
  draw(true);
}

/** Replaces the listed files (newest first, as listed), with nothing selected. */
export function showLibraryFiles(files: ListedFile[]): void {
  view.files = files;
  view.selected = null;
  applyLibrarySearch();
}
