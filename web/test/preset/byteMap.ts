// What each of the 256 bytes of a preset image means: the card or panel that
// shows it, its label, the values the editor sets, and its default.

import {
  fmtCents,
  fmtDelayModRate,
  fmtDelayTime,
  fmtDrive,
  fmtEnvAttack,
  fmtEnvRelease,
  fmtEnvSens,
  fmtEnvTime,
  fmtLfoRate,
  fmtMidiSens,
  fmtMorphFrame,
  fmtResonance,
  fmtSemitones,
  fmtSyncRatio,
  type Formatter,
} from '../../src/main/preset/formatters';
import { NAME_LEN, NAME_OFFSET, PRESET_SIZE } from '../../src/main/preset/presetImage';
import {
  A4_PITCHES,
  MIDI_IN_CHANNELS,
  MIDI_OUT_CHANNELS,
  MIDI_OUT_MODES,
  SCALE_KEYS,
  SCOPE_MODES,
  TEMPERAMENTS,
} from '../../src/main/preset/settingsTables';
import { MATRIX_DEST_BASES, MATRIX_DESTINATIONS, MATRIX_SOURCES } from '../../src/main/preset/soundParams';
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
  WAVE_NAMES,
} from '../../src/main/preset/valueLists';

/** How a byte's value reads. */
export type ByteValues =
  /** a level, 0 none … 127 full: the number, with a percentage beside it */
  | { readonly kind: 'amount' }
  /** a signed depth around 63 (no effect) */
  | { readonly kind: 'bipolar' }
  /** an index into a list of names */
  | { readonly kind: 'list'; readonly list: readonly string[] }
  /** a quantity whose text the formatter gives */
  | { readonly kind: 'format'; readonly fmt: Formatter }
  /** the plain number */
  | { readonly kind: 'number' }
  /** 0 off, any other value on */
  | { readonly kind: 'switch' }
  /** a MIDI CC selector index (0 none, 1-86 a CC) */
  | { readonly kind: 'cc-index' }
  /** a MIN or MAX limit in the values of the parameter that the selector byte `assignId` names */
  | { readonly kind: 'limit'; readonly assignId: number }
  /** one character of the preset name */
  | { readonly kind: 'name' }
  /** one half of the RGB565 colour */
  | { readonly kind: 'color'; readonly part: 'high' | 'low' }
  /** no field: carried unchanged */
  | { readonly kind: 'none' };

export interface ByteField {
  /** The byte's index, which is also its parameter id. */
  readonly id: number;
  /** The card or panel that shows the byte; null for a byte without a field. */
  readonly card: string | null;
  readonly label: string | null;
  readonly fullLabel?: string;
  readonly min: number;
  /** The highest value the editor sets; for a limit, the highest any assigned parameter can have. */
  readonly max: number;
  readonly center?: number;
  readonly values: ByteValues;
  readonly default: number;
}

const AMOUNT: ByteValues = { kind: 'amount' };
const BIPOLAR: ByteValues = { kind: 'bipolar' };
const NUMBER: ByteValues = { kind: 'number' };
const NONE: ByteValues = { kind: 'none' };

const fields: ByteField[] = [];

function field(
  id: number,
  card: string,
  label: string,
  values: ByteValues,
  dflt: number,
  extra: { fullLabel?: string; min?: number; max?: number; center?: number } = {},
): void {
  const max = extra.max ?? (values.kind === 'list' ? values.list.length - 1 : 127);
  const center = extra.center ?? (values.kind === 'bipolar' ? 63 : undefined);
  fields[id] = {
    id,
    card,
    label,
    ...(extra.fullLabel !== undefined && { fullLabel: extra.fullLabel }),
    min: extra.min ?? 0,
    max,
    ...(center !== undefined && { center }),
    values,
    default: dflt,
  };
}

const list = (names: readonly string[]): ByteValues => ({ kind: 'list', list: names });
const format = (fmt: Formatter): ByteValues => ({ kind: 'format', fmt });

field(0, 'INPUT', 'SENS', AMOUNT, 63);
field(1, 'INPUT', 'COMP', AMOUNT, 0);
field(2, 'OSC A', 'WAVE', list(WAVE_NAMES), 0);
field(3, 'OSC A', 'PITCH', format(fmtSemitones), 24, { max: 48, center: 24 });
field(4, 'OSC A', 'VOL', AMOUNT, 100);
field(5, 'OSC A', 'HARDSYNC', format(fmtSyncRatio), 0);
field(6, 'OSC A', 'MORPH', format(fmtMorphFrame), 0);
field(7, 'OSC A', 'PLAY', list(PLAY_MODES), 0, { fullLabel: 'PLAYMODE' });
field(9, 'OSC B', 'WAVE', list(WAVE_NAMES.slice(0, 20)), 0);
field(10, 'OSC B', 'PITCH', format(fmtSemitones), 24, { max: 48, center: 24 });
field(11, 'OSC B', 'VOL', AMOUNT, 0);
field(15, 'OSC B', 'DETUNE', format(fmtCents), 50, { max: 100, center: 50 });
field(16, 'FILTER', 'TYPE', list(FILTER_TYPES), 0);
field(17, 'FILTER', 'FREQ', AMOUNT, 127);
field(18, 'FILTER', 'RES', format(fmtResonance), 0);
field(19, 'FILTER', 'ADSR MIX', BIPOLAR, 63);
field(20, 'DIST', 'TYPE', list(DIST_TYPES), 0);
field(21, 'DIST', 'GAIN', AMOUNT, 20);
field(22, 'DIST', 'TONE', AMOUNT, 63);
field(23, 'DIST', 'MIX', AMOUNT, 0);
field(24, 'MODULATION', 'TYPE', list(MODULATION_TYPES), 0);
field(25, 'MODULATION', 'DEPTH', AMOUNT, 20);
field(26, 'MODULATION', 'RATE', AMOUNT, 20);
field(27, 'MODULATION', 'MIX', AMOUNT, 0);
field(28, 'DELAY', 'TYPE', list(DELAY_TYPES), 0);
field(29, 'DELAY', 'TIME', format(fmtDelayTime), 20);
field(30, 'DELAY', 'F.B.', AMOUNT, 20, { fullLabel: 'FEEDBACK' });
field(31, 'DELAY', 'MIX', AMOUNT, 0);
field(32, 'REVERB', 'TYPE', list(REVERB_TYPES), 0);
field(33, 'REVERB', 'TIME', AMOUNT, 20);
field(34, 'REVERB', 'DAMP', AMOUNT, 20);
field(35, 'REVERB', 'MIX', AMOUNT, 0);
field(36, 'OUT', 'WET', AMOUNT, 100);
field(37, 'OUT', 'DRY', AMOUNT, 0);
field(38, 'LFO1', 'WAVE', list(LFO_WAVES), 0);
field(39, 'LFO1', 'RATE', format(fmtLfoRate), 10);
field(40, 'LFO2', 'WAVE', list(LFO_WAVES), 0);
field(41, 'LFO2', 'RATE', format(fmtLfoRate), 10);

['AMP ADSR', 'FILTER ADSR', 'MOD ADSR'].forEach((card, e) => {
  const base = 42 + 4 * e;
  field(base, card, 'A', format(fmtEnvTime(3)), 0);
  field(base + 1, card, 'D', format(fmtEnvTime(3)), 0);
  field(base + 2, card, 'S', AMOUNT, 127);
  field(base + 3, card, 'R', format(fmtEnvTime(2)), 0);
});

MATRIX_DESTINATIONS.forEach((destination, c) => {
  MATRIX_SOURCES.forEach((source, s) => {
    const id = (MATRIX_DEST_BASES[c] ?? 0) + s;
    field(id, 'MOD MATRIX', `${source.name} → ${destination}`, source.bipolar ? BIPOLAR : AMOUNT, source.bipolar ? 63 : 0);
  });
});

field(82, 'TUNING', 'A4', list(A4_PITCHES), 10);
field(83, 'TUNING', 'JITTER', NUMBER, 0);
field(84, 'TUNING', 'MICRO TUNING', list(TEMPERAMENTS), 0);
field(85, 'TUNING', 'SCALE KEY', list(SCALE_KEYS), 0);
field(86, 'TRACKER', 'OCT', list(TRACKER_OCTAVES), 2);
field(87, 'TRACKER', 'CHROM', list(CHROM_LEVELS), 0);
field(88, 'TRACKER', 'HNX', AMOUNT, 127);
field(89, 'TRACKER', 'GLIDE', AMOUNT, 0);
field(90, 'FILTER', 'CLIP', list(CLIP_MODES), 0);
field(91, 'FILTER', 'DRIVE', format(fmtDrive), 0);
field(92, 'FILTER', 'K.TRK', AMOUNT, 0, { fullLabel: 'KEY TRACK' });
field(93, 'FILTER', 'MIX', AMOUNT, 127);

/** Places of the twelve controller assignments: selector byte, MIN byte, MAX byte. */
export interface AssignmentBytes {
  readonly card: string;
  readonly label: string;
  readonly ccId: number;
  readonly minId: number;
  readonly maxId: number;
}

export const ASSIGNMENTS: readonly AssignmentBytes[] = [
  ...[1, 2, 3, 4].map((n) => ({ card: 'ENCODERS', label: `ENC${n}`, ccId: 93 + n, minId: 138 + 3 * n, maxId: 139 + 3 * n })),
  ...[1, 2, 3, 4].map((n) => ({ card: 'EXP PEDAL', label: `EXP${n}`, ccId: 95 + 3 * n, minId: 96 + 3 * n, maxId: 97 + 3 * n })),
  ...[1, 2, 3, 4].map((n) => ({ card: 'MOD WHEEL', label: `MW${n}`, ccId: 107 + 3 * n, minId: 108 + 3 * n, maxId: 109 + 3 * n })),
];

for (const a of ASSIGNMENTS) {
  field(a.ccId, a.card, a.label, { kind: 'cc-index' }, 0, { max: 86 });
  field(a.minId, a.card, `${a.label} MIN`, { kind: 'limit', assignId: a.ccId }, 0);
  field(a.maxId, a.card, `${a.label} MAX`, { kind: 'limit', assignId: a.ccId }, 127);
}

field(122, 'LFO1', 'SYNC', list(OFF_ON), 0);
field(123, 'LFO2', 'SYNC', list(OFF_ON), 0);
field(124, 'LFO1', 'OFS', AMOUNT, 0);
field(125, 'LFO2', 'OFS', AMOUNT, 0);
field(126, 'LFO1', 'DIV', list(SYNC_DIVISIONS), 0);
field(127, 'LFO2', 'DIV', list(SYNC_DIVISIONS), 0);
field(128, 'DELAY', 'SYNC', list(OFF_ON), 0);
field(129, 'DELAY', 'DIV', list(SYNC_DIVISIONS), 0);
field(130, 'DELAY', 'RATE', format(fmtDelayModRate), 0, { fullLabel: 'MOD RATE' });
field(131, 'DELAY', 'DEPTH', AMOUNT, 0, { fullLabel: 'MOD DEPTH' });
field(132, 'ENV FOLLOWER', 'SENS', format(fmtEnvSens), 63);
field(133, 'ENV FOLLOWER', 'MIDI SENS', format(fmtMidiSens), 0);
field(134, 'ENV FOLLOWER', 'ATTACK', format(fmtEnvAttack), 10);
field(135, 'ENV FOLLOWER', 'RELEASE', format(fmtEnvRelease), 20);
field(136, 'MIDI', 'LOCAL MIDI', { kind: 'switch' }, 0, { max: 1 });
field(137, 'MIDI', 'IN CH', list(MIDI_IN_CHANNELS), 0);
field(138, 'MIDI', 'PB RANGE', NUMBER, 12, { min: 1, max: 12 });
field(139, 'MIDI', 'OUT CH', list(MIDI_OUT_CHANNELS), 0);
field(152, 'OUT', 'CLEAN RT', list(CLEAN_RT_MODES), 0);
field(153, 'TRACKER', 'MODE', list(TRACKER_WINDOWS), 0, { fullLabel: 'TRK WINDOW' });
field(154, 'MIDI', 'OUT MODE', list(MIDI_OUT_MODES), 0);

const DEFAULT_NAME = 'default';
for (let i = 0; i < NAME_LEN; i++) {
  field(NAME_OFFSET + i, 'header', 'preset name', { kind: 'name' }, DEFAULT_NAME.charCodeAt(i) || 0);
}

field(220, 'SCOPE / COLOR', 'COLOR', { kind: 'color', part: 'high' }, 0xf8, { max: 255 });
field(221, 'SCOPE / COLOR', 'COLOR', { kind: 'color', part: 'low' }, 0, { max: 255 });
field(222, 'SCOPE / COLOR', 'SCOPE MODE', list(SCOPE_MODES), 0);

// Bytes without a field keep whatever they hold; the default image has 50 in byte 8 and 0 in the others.
for (let id = 0; id < PRESET_SIZE; id++) {
  if (fields[id] === undefined) {
    fields[id] = { id, card: null, label: null, min: 0, max: 255, values: NONE, default: id === 8 ? 50 : 0 };
  }
}

/** Every byte of the image, indexed by its id. */
export const BYTE_MAP: readonly ByteField[] = fields;

/** The bytes that belong to no field: 8, 12-14, 140, 143, 146, 149, 155-179, 223-255. */
export const NO_FIELD_BYTES: readonly number[] = fields.filter((f) => f.values.kind === 'none').map((f) => f.id);
