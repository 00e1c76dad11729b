// The MIDI controller vocabulary of the assignments: which CCs a selector
// byte can name, their labels, and the parameter byte each CC moves.

import { MATRIX_SOURCES } from './soundParams';

/** Selector indexes run 0 … 86; 0 means no controller. */
export const CC_INDEX_MAX = 86;

/** The CC number of selector index 1-86: CC 15-31, then CC 33-101 (CC 32 is skipped). */
export function ccFromIndex(index: number): number {
  return index < 18 ? index + 14 : index + 15;
}

// CC, label and the parameter byte it controls, for every CC that moves a single knob.
const KNOB_CCS: readonly (readonly [number, string, number])[] = [
  [15, 'SENS', 0],
  [16, 'COMP', 1],
  [17, 'DRY', 37],
  [18, 'WET', 36],
  [19, 'A WAVE', 2],
  [20, 'A PITCH', 3],
  [21, 'A VOL', 4],
  [22, 'A SYNC', 5],
  [23, 'A MRPH', 6],
  [24, 'A PLAY', 7],
  [25, 'B WAVE', 9],
  [26, 'B PITCH', 10],
  [27, 'B TUNE', 15],
  [28, 'B VOL', 11],
  [29, 'FLT TYPE', 16],
  [30, 'FLT FREQ', 17],
  [31, 'FLT RES', 18],
  [33, 'FLT ADSR', 19],
  [34, 'FLT CLIP', 90],
  [35, 'FLT DRIVE', 91],
  [36, 'FLT K.TRK', 92],
  [37, 'FLT MIX', 93],
  [38, 'LFO1 WAVE', 38],
  [39, 'LFO1 RATE', 39],
  [40, 'LFO2 WAVE', 40],
  [41, 'LFO2 RATE', 41],
  [42, 'AMP ATK', 42],
  [43, 'AMP DCY', 43],
  [44, 'AMP SUS', 44],
  [45, 'AMP RLS', 45],
  [46, 'FLT ATK', 46],
  [47, 'FLT DCY', 47],
  [48, 'FLT SUS', 48],
  [49, 'FLT RLS', 49],
  [50, 'MOD ATK', 50],
  [51, 'MOD DCY', 51],
  [52, 'MOD SUS', 52],
  [53, 'MOD RLS', 53],
  [54, 'DIST TYPE', 20],
  [55, 'DIST GAIN', 21],
  [56, 'DIST TONE', 22],
  [57, 'DIST MIX', 23],
  [58, 'MODFX TYPE', 24],
  [59, 'MODFX DEPTH', 25],
  [60, 'MODFX RATE', 26],
  [61, 'MODFX MIX', 27],
  [62, 'DLY TYPE', 28],
  [63, 'DLY TIME', 29],
  [64, 'DLY F.B.', 30],
  [65, 'DLY MIX', 31],
  [66, 'REV TYPE', 32],
  [67, 'REV TIME', 33],
  [68, 'REV DAMP', 34],
  [69, 'REV MIX', 35],
  [98, 'TRK OCT', 86],
  [99, 'TRK CHROM', 87],
  [100, 'TRK HNX', 88],
  [101, 'TRK GLIDE', 89],
];

// The modulation CCs 70-97: seven groups of four, one group per matrix destination
// (in this CC order, not the matrix's column order), one CC per source.
const MOD_CC_GROUPS: readonly (readonly [number, string, number])[] = [
  [70, 'A PITCH', 62],
  [74, 'A VOL', 54],
  [78, 'A SYNC', 70],
  [82, 'A MRPH', 74],
  [86, 'B PITCH', 66],
  [90, 'B VOL', 58],
  [94, 'FLT', 78],
];

const MOD_CCS: readonly (readonly [number, string, number])[] = MOD_CC_GROUPS.flatMap(([first, name, base]) =>
  MATRIX_SOURCES.map((source, s) => [first + s, `MOD ${name} ${source.name}`, base + s] as const),
);

/** CC number → short label; CC 1 and CC 102 have labels but no selector index and no parameter. */
export const CC_LABELS: ReadonlyMap<number, string> = new Map(
  [[1, 'MOD WHEEL'] as const, ...KNOB_CCS, ...MOD_CCS, [102, 'FOOTSWITCH'] as const]
    .map(([cc, label]) => [cc, label] as const)
    .sort((a, b) => a[0] - b[0]),
);

/** CC number → the parameter byte it controls on the pedal, for the 86 selectable CCs. */
export const CC_TO_PARAM: ReadonlyMap<number, number> = new Map(
  [...KNOB_CCS, ...MOD_CCS].map(([cc, , byte]) => [cc, byte] as const).sort((a, b) => a[0] - b[0]),
);

/** Parameter byte → the CC that controls it (the inverse of CC_TO_PARAM). */
export const PARAM_TO_CC: ReadonlyMap<number, number> = new Map([...CC_TO_PARAM].map(([cc, byte]) => [byte, cc]));

/** CC number → its selector index. */
export const CC_TO_INDEX: ReadonlyMap<number, number> = new Map(
  Array.from({ length: CC_INDEX_MAX }, (_, i) => [ccFromIndex(i + 1), i + 1] as const),
);

/** "—" for 0, else "CC" and the number, then a space and the label when the CC has one. */
export function ccLabel(cc: number): string {
  if (cc === 0) return '—';
  const label = CC_LABELS.get(cc);
  return label === undefined ? `CC${cc}` : `CC${cc} ${label}`;
}

/** The text of a selector index: "—" for none, the CC's label, or the number and "?" past the end. */
export function ccIndexLabel(index: number): string {
  if (index === 0) return '—';
  if (index < 0 || index > CC_INDEX_MAX) return `${index}?`;
  return ccLabel(ccFromIndex(index));
}
