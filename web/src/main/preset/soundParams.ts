// The descriptors the EDIT page is built from: one ParamDef per knob, one
// CardDef per card, and the modulation matrix's rows and columns.

import {
  fmtBipolarPercent,
  fmtCents,
  fmtDelayModRate,
  fmtDelayTime,
  fmtDrive,
  fmtEnvAttack,
  fmtEnvRelease,
  fmtEnvSens,
  fmtEnvTime,
  fmtLfoRate,
  fmtLfoTempo,
  fmtMidiSens,
  fmtMorphFrame,
  fmtOffset63,
  fmtPercent,
  fmtRaw,
  fmtResonance,
  fmtSemitones,
  fmtSyncRatio,
  type Formatter,
} from './formatters';
import {
  CHROM_LEVELS,
  CLEAN_RT_MODES,
  CLIP_MODES,
  DELAY_TYPES,
  DIST_TYPES,
  FILTER_TYPES,
  LFO_WAVES,
  MODULATION_TYPES,
  OFF_ON,
  PLAY_MODES,
  REVERB_TYPES,
  SYNC_DIVISIONS,
  TRACKER_OCTAVES,
  TRACKER_WINDOWS,
  WAVE_LABELS,
} from './valueLists';

/** One sound parameter. A missing member is absent, not zero. */
export interface ParamDef {
  readonly id: number;
  readonly label: string;
  readonly fullLabel?: string;
  readonly enums?: readonly string[];
  readonly max?: number;
  readonly center?: number;
  readonly fmt?: Formatter;
  readonly sub?: Formatter;
  readonly tip?: Formatter;
  readonly enc?: number;
  readonly hideValue?: boolean;
}

export interface CanvasDef {
  readonly id: string;
  readonly w: number;
  readonly h: number;
}

export interface CardDef {
  readonly title: string;
  readonly params: readonly ParamDef[];
  readonly canvas?: CanvasDef;
  readonly canvasScale?: number;
  readonly sideCanvas?: boolean;
  readonly breakBefore?: boolean;
  readonly flat?: boolean;
}

export interface MatrixSourceDef {
  readonly name: string;
  readonly bipolar: boolean;
}

/** An enum list longer than this draws a value box instead of dots. */
export const KNOB_DOTS_MAX = 12;

/** The highest value a widget sets: `max`, else the last enum index, else 127. */
export function widgetMax(def: ParamDef): number {
  if (def.max !== undefined) return def.max;
  if (def.enums !== undefined) return def.enums.length - 1;
  return 127;
}

export type WidgetKind = 'pill' | 'dot-knob' | 'box-knob' | 'arc-knob' | 'mini-knob';

/** How a parameter is drawn: `mini` marks a modulation-matrix cell. */
export function widgetKind(def: ParamDef, mini = false): WidgetKind {
  if (mini) return 'mini-knob';
  const n = def.enums?.length ?? 0;
  if (n === 2) return 'pill';
  if (n === 0) return 'arc-knob';
  return n <= KNOB_DOTS_MAX ? 'dot-knob' : 'box-knob';
}

/** The value text: the enum name (the number when there is none), else `fmt`, else the number. */
export function formatValue(def: ParamDef, value: number): string {
  if (def.enums !== undefined) return def.enums[value] ?? String(value);
  if (def.fmt !== undefined) return def.fmt(value);
  return String(value);
}

// Small builders for the common shapes of the tables below.
const amount = (id: number, label: string, enc: number | undefined, fullLabel?: string): ParamDef => ({
  id,
  label,
  ...(fullLabel !== undefined && { fullLabel }),
  sub: fmtPercent,
  ...(enc !== undefined && { enc }),
});
const listed = (id: number, label: string, enums: readonly string[], enc?: number, fullLabel?: string): ParamDef => ({
  id,
  label,
  ...(fullLabel !== undefined && { fullLabel }),
  enums,
  ...(enc !== undefined && { enc }),
});

export const EDIT_CARDS: readonly CardDef[] = [
  {
    title: 'INPUT',
    params: [amount(0, 'SENS', 0), amount(1, 'COMP', 1)],
  },
  {
    title: 'TRACKER',
    params: [
      listed(86, 'OCT', TRACKER_OCTAVES, 0),
      listed(87, 'CHROM', CHROM_LEVELS, 1),
      amount(88, 'HNX', 2),
      amount(89, 'GLIDE', 3),
      listed(153, 'MODE', TRACKER_WINDOWS, undefined, 'TRK WINDOW'),
    ],
  },
  {
    title: 'OSC A',
    canvas: { id: 'osc-wave-a', w: 512, h: 88 },
    params: [
      { id: 2, label: 'WAVE', enums: WAVE_LABELS, enc: 0, hideValue: true },
      { id: 3, label: 'PITCH', max: 48, center: 24, fmt: fmtSemitones, enc: 1 },
      { id: 5, label: 'HARDSYNC', sub: fmtSyncRatio, enc: 2 },
      { id: 6, label: 'MORPH', sub: fmtMorphFrame, enc: 2 },
      listed(7, 'PLAY', PLAY_MODES, 2, 'PLAYMODE'),
      amount(4, 'VOL', 3),
    ],
  },
  {
    title: 'OSC B',
    canvas: { id: 'osc-wave-b', w: 512, h: 88 },
    params: [
      { id: 9, label: 'WAVE', enums: WAVE_LABELS.slice(0, 20), enc: 0, hideValue: true },
      { id: 10, label: 'PITCH', max: 48, center: 24, fmt: fmtSemitones, enc: 1 },
      { id: 15, label: 'DETUNE', max: 100, center: 50, fmt: fmtCents, enc: 2 },
      amount(11, 'VOL', 3),
    ],
  },
  {
    title: 'FILTER',
    canvas: { id: 'filter-curve', w: 128, h: 54 },
    sideCanvas: true,
    params: [
      { id: 16, label: 'TYPE', enums: FILTER_TYPES, enc: 0, hideValue: true },
      amount(17, 'FREQ', 1),
      { id: 18, label: 'RES', sub: fmtResonance, enc: 2 },
      { id: 19, label: 'ADSR MIX', center: 63, fmt: fmtOffset63, sub: fmtBipolarPercent, enc: 3 },
      listed(90, 'CLIP', CLIP_MODES, 0),
      { id: 91, label: 'DRIVE', sub: fmtDrive, enc: 1 },
      amount(92, 'K.TRK', 2, 'KEY TRACK'),
      amount(93, 'MIX', 3),
    ],
  },
  {
    title: 'DIST',
    breakBefore: true,
    params: [listed(20, 'TYPE', DIST_TYPES, 0), amount(21, 'GAIN', 1), amount(22, 'TONE', 2), amount(23, 'MIX', 3)],
  },
  {
    title: 'MODULATION',
    params: [listed(24, 'TYPE', MODULATION_TYPES, 0), amount(26, 'RATE', 1), amount(25, 'DEPTH', 2), amount(27, 'MIX', 3)],
  },
  {
    title: 'DELAY',
    flat: true,
    params: [
      listed(28, 'TYPE', DELAY_TYPES, 0),
      { id: 29, label: 'TIME', fmt: fmtDelayTime, sub: fmtRaw, enc: 1 },
      listed(129, 'DIV', SYNC_DIVISIONS, 1),
      amount(30, 'F.B.', 2, 'FEEDBACK'),
      amount(31, 'MIX', 3),
      listed(128, 'SYNC', OFF_ON, 0),
      amount(131, 'DEPTH', 2, 'MOD DEPTH'),
      { id: 130, label: 'RATE', fullLabel: 'MOD RATE', fmt: fmtDelayModRate, sub: fmtRaw, enc: 3 },
    ],
  },
  {
    title: 'REVERB',
    params: [listed(32, 'TYPE', REVERB_TYPES, 0), amount(33, 'TIME', 1), amount(34, 'DAMP', 2), amount(35, 'MIX', 3)],
  },
  {
    title: 'OUT',
    params: [listed(152, 'CLEAN RT', CLEAN_RT_MODES), amount(37, 'DRY', 2), amount(36, 'WET', 3)],
  },
];

/** The four parameters of the envelope whose attack byte is `base`. */
export function adsrParams(base: number): ParamDef[] {
  return [
    { id: base, label: 'A', fmt: fmtEnvTime(3), sub: fmtRaw, enc: 0 },
    { id: base + 1, label: 'D', fmt: fmtEnvTime(3), sub: fmtRaw, enc: 1 },
    { id: base + 2, label: 'S', sub: fmtPercent, enc: 2 },
    { id: base + 3, label: 'R', fmt: fmtEnvTime(2), sub: fmtRaw, enc: 3 },
  ];
}

const lfoParams = (wave: number, rate: number, div: number, sync: number, ofs: number, first: number): ParamDef[] => [
  listed(wave, 'WAVE', LFO_WAVES, first),
  { id: rate, label: 'RATE', fmt: fmtLfoRate, sub: fmtRaw, tip: fmtLfoTempo, enc: first + 1 },
  listed(div, 'DIV', SYNC_DIVISIONS, first + 1),
  listed(sync, 'SYNC', OFF_ON, 1),
  amount(ofs, 'OFS', 2),
];

export const ENVELOPE_CARDS: readonly CardDef[] = [
  { title: 'AMP ADSR', params: adsrParams(42), canvas: { id: 'adsr-canvas-0', w: 128, h: 48 }, canvasScale: 1 },
  { title: 'FILTER ADSR', params: adsrParams(46), canvas: { id: 'adsr-canvas-1', w: 128, h: 48 }, canvasScale: 1 },
  { title: 'MOD ADSR', params: adsrParams(50), canvas: { id: 'adsr-canvas-2', w: 128, h: 48 }, canvasScale: 1 },
  {
    title: 'LFO1',
    params: lfoParams(38, 39, 126, 122, 124, 0),
    canvas: { id: 'lfo-canvas-0', w: 64, h: 60 },
    canvasScale: 1,
  },
  {
    title: 'LFO2',
    params: lfoParams(40, 41, 127, 123, 125, 2),
    canvas: { id: 'lfo-canvas-1', w: 64, h: 60 },
    canvasScale: 1,
  },
  {
    title: 'ENV FOLLOWER',
    params: [
      { id: 132, label: 'SENS', sub: fmtEnvSens, enc: 0 },
      { id: 133, label: 'MIDI SENS', sub: fmtMidiSens, enc: 1 },
      { id: 134, label: 'ATTACK', fmt: fmtEnvAttack, sub: fmtRaw, enc: 2 },
      { id: 135, label: 'RELEASE', fmt: fmtEnvRelease, sub: fmtRaw, enc: 3 },
    ],
    canvas: { id: 'env-canvas', w: 128, h: 40 },
    canvasScale: 1,
  },
];

/** The matrix's columns in display order (not the order of their bytes). */
export const MATRIX_DESTINATIONS: readonly string[] = [
  'OSC A PITCH',
  'OSC A VOLUME',
  'HARDSYNC',
  'MORPHING',
  'OSC B PITCH',
  'OSC B VOLUME',
  'FILTER FREQ',
];

/** The first byte of each column, in the order of MATRIX_DESTINATIONS. */
export const MATRIX_DEST_BASES: readonly number[] = [62, 54, 70, 74, 66, 58, 78];

/** The matrix's rows; a source's index is its offset from the column's base byte. */
export const MATRIX_SOURCES: readonly MatrixSourceDef[] = [
  { name: 'ADSR', bipolar: true },
  { name: 'LFO1', bipolar: false },
  { name: 'LFO2', bipolar: false },
  { name: 'ENV', bipolar: true },
];

/** The ParamDef of the matrix cell in row `source` (0-3) and column `column` (0-6). */
export function matrixCellDef(source: number, column: number): ParamDef {
  const row = MATRIX_SOURCES[source];
  const base = MATRIX_DEST_BASES[column];
  const destination = MATRIX_DESTINATIONS[column];
  if (row === undefined || base === undefined || destination === undefined) {
    throw new RangeError(`no matrix cell at row ${source}, column ${column}`);
  }
  const common = { id: base + source, label: `${row.name} → ${destination}`, enc: source };
  return row.bipolar ? { ...common, center: 63, fmt: fmtOffset63, sub: fmtBipolarPercent } : { ...common, sub: fmtPercent };
}
