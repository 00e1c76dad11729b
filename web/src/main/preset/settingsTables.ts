// The UTIL band's settings, the two quick fields beside the scope, and the
// pedal's two global settings, as field descriptors.

import type { Formatter } from './formatters';

export type SettingKind = 'cc' | 'range' | 'enum' | 'bool' | 'color';

/** One settings field. A missing member is absent. */
export interface SettingDef {
  readonly id: number;
  readonly label: string;
  readonly kind: SettingKind;
  readonly enums?: readonly string[];
  /** Lowest value of a "range" field; 0 when absent. */
  readonly min?: number;
  /** Highest value of a "range" field; 127 when absent. */
  readonly max?: number;
  readonly fmt?: Formatter;
  /** For an assignment's MIN and MAX: the id of the "cc" field whose controller they limit. */
  readonly assignId?: number;
  readonly global?: boolean;
  readonly quick?: boolean;
  /** Dictionary key of the field's tooltip. */
  readonly titleKey?: string;
}

export interface SettingsCardDef {
  readonly title: string;
  readonly items: readonly SettingDef[];
  readonly tabbed: boolean;
}

/** "430Hz" … "450Hz": reference pitch 430 Hz plus the value. */
export const A4_PITCHES: readonly string[] = Array.from({ length: 21 }, (_, i) => `${430 + i}Hz`);

export const TEMPERAMENTS: readonly string[] = ['EQUAL', 'P MAJ', 'P MIN', 'PYTH', 'WREK', 'KIRN', 'VALL', 'MEAN', 'WELL'];

export const SCALE_KEYS: readonly string[] = ['C', 'C#', 'D', 'D#', 'E', 'F', 'F#', 'G', 'G#', 'A', 'A#', 'B'];

const channels = Array.from({ length: 16 }, (_, i) => String(i + 1));

export const MIDI_IN_CHANNELS: readonly string[] = ['OMNI', ...channels];

export const MIDI_OUT_CHANNELS: readonly string[] = ['OFF', ...channels];

/** In the order of the pedal's scope displays; 11 picks one at random. */
export const SCOPE_MODES: readonly string[] = [
  'NORMAL',
  'DIAMOND',
  'CIRCLE',
  'KALEID',
  'WARP',
  'STRIPE',
  'TUNNEL',
  'INDEX',
  'CUBE',
  'LISSAJOUS',
  'MOZAIC',
  'RANDOM',
];

export const MIDI_OUT_MODES: readonly string[] = ['ALL', 'ROOT'];

/** Global setting 256: what the wet output does while bypassed. */
const BYP_WET_OUT_MODES: readonly string[] = ['THRU', 'MUTE'];

/** Global setting 257: the footswitch pair that switches banks. */
const BANK_SW_PAIRS: readonly string[] = ['L+R', 'L+C', 'C+R'];

/** Four assignments (EXP1 … EXP4 or MW1 … MW4) of a selector byte and its MIN and MAX bytes. */
export function assignList(base: number, prefix: string, titleKey: string): SettingDef[] {
  const items: SettingDef[] = [];
  for (let a = 0; a < 4; a++) {
    const id = base + 3 * a;
    items.push(...assignment(`${prefix}${a + 1}`, id, id + 1, id + 2, titleKey));
  }
  return items;
}

/** The four encoder assignments; their limits lie apart from their selector bytes. */
export function encoderAssignList(): SettingDef[] {
  const items: SettingDef[] = [];
  for (let e = 0; e < 4; e++) {
    items.push(...assignment(`ENC${e + 1}`, 94 + e, 141 + 3 * e, 142 + 3 * e, 'util.enc_assign.title'));
  }
  return items;
}

function assignment(label: string, ccId: number, minId: number, maxId: number, titleKey: string): SettingDef[] {
  return [
    { id: ccId, label, kind: 'cc', titleKey },
    { id: minId, label: `${label} MIN`, kind: 'range', assignId: ccId, titleKey: 'util.assign_min.title' },
    { id: maxId, label: `${label} MAX`, kind: 'range', assignId: ccId, titleKey: 'util.assign_max.title' },
  ];
}

export const SETTINGS_CARDS: readonly SettingsCardDef[] = [
  {
    title: 'TUNING',
    tabbed: false,
    items: [
      { id: 82, label: 'A4', kind: 'enum', enums: A4_PITCHES, titleKey: 'util.a4.title' },
      { id: 83, label: 'JITTER', kind: 'range', titleKey: 'util.jitter.title' },
      { id: 84, label: 'MICRO TUNING', kind: 'enum', enums: TEMPERAMENTS, titleKey: 'util.micro.title' },
      { id: 85, label: 'SCALE KEY', kind: 'enum', enums: SCALE_KEYS, titleKey: 'util.scale_key.title' },
    ],
  },
  {
    title: 'MIDI',
    tabbed: false,
    items: [
      { id: 136, label: 'LOCAL MIDI', kind: 'bool', titleKey: 'util.local_midi.title' },
      { id: 137, label: 'IN CH', kind: 'enum', enums: MIDI_IN_CHANNELS, titleKey: 'util.in_ch.title' },
      { id: 138, label: 'PB RANGE', kind: 'range', min: 1, max: 12, fmt: (v) => `${v}st`, titleKey: 'util.pb_range.title' },
      { id: 139, label: 'OUT CH', kind: 'enum', enums: MIDI_OUT_CHANNELS, titleKey: 'util.out_ch.title' },
      { id: 154, label: 'OUT MODE', kind: 'enum', enums: MIDI_OUT_MODES, titleKey: 'util.out_mode.title' },
    ],
  },
  {
    title: 'GLOBAL',
    tabbed: false,
    items: [
      { id: 256, label: 'BYP WET OUT', kind: 'enum', global: true, enums: BYP_WET_OUT_MODES, titleKey: 'util.byp_wet.title' },
      { id: 257, label: 'BANK SW', kind: 'enum', global: true, enums: BANK_SW_PAIRS, titleKey: 'util.bank_sw.title' },
    ],
  },
  { title: 'ENCODERS', tabbed: true, items: encoderAssignList() },
  { title: 'EXP PEDAL', tabbed: true, items: assignList(98, 'EXP', 'util.exp_assign.title') },
  { title: 'MOD WHEEL', tabbed: true, items: assignList(110, 'MW', 'util.mw_assign.title') },
];

/** The two fields of the "SCOPE / COLOR" panel, written to the pedal at once. */
export const QUICK_FIELDS: readonly SettingDef[] = [
  { id: 222, label: 'SCOPE MODE', kind: 'enum', quick: true, enums: SCOPE_MODES, titleKey: 'util.scope_mode.title' },
  { id: 220, label: 'COLOR', kind: 'color', quick: true, titleKey: 'edit.color.title' },
];
