// Which widgets the current sound uses: a synced LFO or delay shows its tempo
// division instead of its free rate, and oscillator A's wave decides which of
// HARDSYNC, MORPH and PLAY (and which matrix column) means anything.
import { byId } from '../dom';
import { editState } from '../preset/editState';
import type { PresetImage } from '../preset/presetImage';
import { MATRIX_DEST_BASES, MATRIX_SOURCES } from '../preset/soundParams';
import { knobWidgets } from './widgetRegistry';
import { waveGroup, type WaveGroup } from '../preset/valueLists';

export interface SyncSwap {
  /** The free-running knob. */
  readonly alt: number;
  /** The tempo-division knob sharing its place. */
  readonly div: number;
  readonly isDiv: (buffer: PresetImage) => boolean;
}

const byte = (buffer: PresetImage, id: number): number => buffer[id] ?? 0;
const DELAY_TYPE_REVERSE = 2;

const SYNC_SWAPS: readonly SyncSwap[] = [
  { alt: 39, div: 126, isDiv: (b) => byte(b, 122) !== 0 },
  { alt: 41, div: 127, isDiv: (b) => byte(b, 123) !== 0 },
  { alt: 29, div: 129, isDiv: (b) => byte(b, 128) !== 0 && byte(b, 28) !== DELAY_TYPE_REVERSE },
];

/** The bytes whose change can swap a pair above. */
export const SYNC_SWAP_TRIGGERS: readonly number[] = [122, 123, 128, 28];

/** The oscillator A controls that belong to each wave group. */
const GROUP_PARAMS: ReadonlyArray<readonly [number, WaveGroup]> = [
  [5, 'HARDSYNC'],
  [6, 'MORPH'],
  [7, 'SAMPLE'],
];
/** The matrix columns that only mean something in one wave group. */
const GROUP_COLUMNS: ReadonlyArray<readonly [number, WaveGroup]> = [
  [2, 'HARDSYNC'],
  [3, 'MORPH'],
];

function showWidget(id: number, shown: boolean): void {
  const widget = knobWidgets.get(id);
  if (!widget) return;
  widget.root.hidden = !shown;
  widget.slider.disabled = !shown;
}

export function applySyncSwaps(): void {
  const buffer = editState.editBuffer;
  if (!buffer) return;
  for (const swap of SYNC_SWAPS) {
    const div = swap.isDiv(buffer);
    showWidget(swap.div, div);
    showWidget(swap.alt, !div);
  }
}

export function applyWaveGroupVisibility(): void {
  const buffer = editState.editBuffer;
  if (!buffer) return;
  const group = waveGroup(byte(buffer, 2));
  for (const [id, owner] of GROUP_PARAMS) showWidget(id, group === owner);

  const matrix = byId('mod-matrix');
  for (const [column, owner] of GROUP_COLUMNS) {
    const active = group === owner;
    const base = MATRIX_DEST_BASES[column] ?? 0;
    MATRIX_SOURCES.forEach((_, source) => {
      const widget = knobWidgets.get(base + source);
      if (!widget) return;
      widget.root.classList.toggle('cell-off', !active);
      widget.slider.disabled = !active;
    });
    for (const el of matrix?.querySelectorAll(`[data-col="${column}"]`) ?? []) el.classList.toggle('col-off', !active);
  }
}
