// The LIBRARY page's selections and arming, shared by its lists and buttons.
import { dateLocale } from '../../i18n';
import type { PresetImage } from '../preset/presetImage';
import type { PresetMeta } from '../preset/slotMeta';
import { visibleText } from '../visibleText';

/** One element of `library_list`. */
export interface LibraryEntry {
  file_name: string;
  path: string;
  vps: PresetImage;
  modified_ms: number;
}

export interface LibraryPageState {
  selectedSlot: PresetMeta | null;
  selectedLibraryEntry: LibraryEntry | null;
  slotScanRunning: boolean;
  /** Monotonic time "← Slot" was armed; 0 when not armed. */
  slotTransferArmedAt: number;
  /** Editing slot and bank table as the badges were last drawn. */
  lastBadgeKey: string;
  /** The file whose name was last put into the rename field. */
  libActionsFile: string | null;
  libDeleteArmedAt: number;
}

function startValues(): LibraryPageState {
  return {
    selectedSlot: null,
    selectedLibraryEntry: null,
    slotScanRunning: false,
    slotTransferArmedAt: 0,
    lastBadgeKey: '',
    libActionsFile: null,
    libDeleteArmedAt: 0,
  };
}

export const libraryPage: LibraryPageState = startValues();

/** Nothing selected, nothing armed, as on a fresh page. */
export function resetLibraryPage(): void {
  Object.assign(libraryPage, startValues());
}

/** How long a first press stays armed, and when its label is looked at again. */
const ARM_WINDOW_MS = 4000;
export const DISARM_CHECK_MS = 4200;

/** The page's monotonic clock. */
export function now(): number {
  return performance.now();
}

/** Armed and still within the window. */
export function isArmed(armedAt: number): boolean {
  return armedAt !== 0 && now() - armedAt <= ARM_WINDOW_MS;
}

/** The file name at the end of a path of either platform's form. */
const rowDateFormats = new Map<string, Intl.DateTimeFormat>();

// One formatter per locale and form: building one costs far more than using it,
// and a library lists thousands of dates.
function rowDateFormat(withYear: boolean): Intl.DateTimeFormat {
  const key = `${dateLocale()}|${withYear}`;
  let format = rowDateFormats.get(key);
  if (!format) {
    format = new Intl.DateTimeFormat(dateLocale(), {
      ...(withYear ? { year: 'numeric' } : {}),
      month: '2-digit',
      day: '2-digit',
      hour: '2-digit',
      minute: '2-digit',
    });
    rowDateFormats.set(key, format);
  }
  return format;
}

/** Month, day and time as a list row shows them; empty for 0. */
export function rowDate(ms: number, withYear = false): string {
  if (!ms) return '';
  return rowDateFormat(withYear).format(new Date(ms));
}

export function colorChip(css: string): HTMLSpanElement {
  const chip = document.createElement('span');
  chip.className = 'color-chip color-chip-sm';
  chip.style.background = css;
  return chip;
}

export function cell(text: string, className?: string): HTMLTableCellElement {
  const td = document.createElement('td');
  if (className) td.className = className;
  td.textContent = visibleText(text);
  return td;
}

export function slotRowName(meta: PresetMeta): string {
  if (!meta.exists) return '(empty)';
  return meta.name === '' ? '(unnamed)' : meta.name;
}
