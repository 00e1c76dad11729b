import { describe, expect, it } from 'vitest';
import { ASSIGNMENTS, BYTE_MAP, NO_FIELD_BYTES, type ByteField } from './byteMap';
import { fmtBipolarPercent, fmtOffset63, fmtPercent } from '../../src/main/preset/formatters';
import { defaultImage, NAME_OFFSET, PRESET_SIZE } from '../../src/main/preset/presetImage';
import { QUICK_FIELDS, SETTINGS_CARDS, type SettingDef } from '../../src/main/preset/settingsTables';
import {
  EDIT_CARDS,
  ENVELOPE_CARDS,
  MATRIX_DESTINATIONS,
  MATRIX_SOURCES,
  matrixCellDef,
  widgetMax,
  type ParamDef,
} from '../../src/main/preset/soundParams';

const range = (from: number, to: number): number[] => Array.from({ length: to - from + 1 }, (_, i) => from + i);
const field = (id: number): ByteField => {
  const f = BYTE_MAP[id];
  if (f === undefined) throw new Error(`no byte ${id}`);
  return f;
};

describe('byte map', () => {
  it('has one entry per byte, each under its own index', () => {
    expect(BYTE_MAP).toHaveLength(PRESET_SIZE);
    BYTE_MAP.forEach((f, i) => expect(f.id).toBe(i));
  });

  it('keeps every default inside its range, and list ranges at the list length', () => {
    for (const f of BYTE_MAP) {
      expect(f.min <= f.default && f.default <= f.max, `byte ${f.id}`).toBe(true);
      expect(f.max <= (f.values.kind === 'color' || f.values.kind === 'none' ? 255 : 127), `byte ${f.id}`).toBe(true);
      if (f.values.kind === 'list') expect(f.max, `byte ${f.id}`).toBe(f.values.list.length - 1);
      if (f.center !== undefined) expect(f.min < f.center && f.center < f.max, `byte ${f.id}`).toBe(true);
    }
  });

  it('agrees with the default image byte for byte', () => {
    expect(BYTE_MAP.map((f) => f.default)).toEqual(defaultImage());
  });

  it('leaves exactly the unused bytes without a field', () => {
    expect(NO_FIELD_BYTES).toEqual([8, 12, 13, 14, 140, 143, 146, 149, ...range(155, 179), ...range(223, 255)]);
    for (const id of NO_FIELD_BYTES) expect([field(id).card, field(id).label]).toEqual([null, null]);
  });

  it('places the two oscillators’ WAVE, PITCH and VOL at the same offsets', () => {
    for (const [offset, label] of [
      [0, 'WAVE'],
      [1, 'PITCH'],
      [2, 'VOL'],
    ] as const) {
      expect([field(2 + offset).label, field(9 + offset).label]).toEqual([label, label]);
    }
    expect([field(5).label, field(6).label, field(7).label, field(15).label]).toEqual(['HARDSYNC', 'MORPH', 'PLAY', 'DETUNE']);
  });

  it('places the controller assignments by their rules', () => {
    const rows = ASSIGNMENTS.map((a) => [a.label, a.ccId, a.minId, a.maxId]);
    expect(rows).toEqual([
      ['ENC1', 94, 141, 142],
      ['ENC2', 95, 144, 145],
      ['ENC3', 96, 147, 148],
      ['ENC4', 97, 150, 151],
      ['EXP1', 98, 99, 100],
      ['EXP2', 101, 102, 103],
      ['EXP3', 104, 105, 106],
      ['EXP4', 107, 108, 109],
      ['MW1', 110, 111, 112],
      ['MW2', 113, 114, 115],
      ['MW3', 116, 117, 118],
      ['MW4', 119, 120, 121],
    ]);
    for (const a of ASSIGNMENTS) {
      expect(field(a.ccId)).toMatchObject({ label: a.label, max: 86, values: { kind: 'cc-index' }, default: 0 });
      expect(field(a.minId)).toMatchObject({ label: `${a.label} MIN`, values: { kind: 'limit', assignId: a.ccId } });
      expect(field(a.maxId)).toMatchObject({ label: `${a.label} MAX`, default: 127 });
    }
  });

  it('spells "default" in the name bytes, then zeros', () => {
    const codes = range(NAME_OFFSET, NAME_OFFSET + 39).map((id) => field(id).default);
    expect(String.fromCharCode(...codes.filter((c) => c !== 0))).toBe('default');
    expect(codes.slice(7).every((c) => c === 0)).toBe(true);
  });

  // The meaning of a quantity byte at both ends of its range.
  it.each([
    [3, '-24st', '+24st'],
    [5, 'x1.00', 'x4.00'],
    [6, '1.0', '64.0'],
    [15, '-50ct', '+50ct'],
    [18, '1.0', '10.0'],
    [29, '10ms', '1000ms'],
    [39, '0.020Hz', '15.0Hz'],
    [42, '0ms', '3.00s'],
    [45, '0ms', '2.00s'],
    [51, '0ms', '3.00s'],
    [91, 'x1.0', 'x10.0'],
    [130, '0.20Hz', '20.00Hz'],
    [132, '0.10', '1.00'],
    [133, '0.01', '1.00'],
    [134, '0.1ms', '100.0ms'],
    [135, '10ms', '1000ms'],
  ])('byte %i runs from %s to %s', (id, low, high) => {
    const f = field(id);
    if (f.values.kind !== 'format') throw new Error(`byte ${id} has no formatter`);
    expect([f.values.fmt(f.min), f.values.fmt(f.max)]).toEqual([low, high]);
  });
});

describe('byte map against the knob tables', () => {
  const cards: [string, ParamDef][] = [
    ...[...EDIT_CARDS, ...ENVELOPE_CARDS].flatMap((c) => c.params.map((p): [string, ParamDef] => [c.title, p])),
    ...MATRIX_SOURCES.flatMap((_, s) =>
      MATRIX_DESTINATIONS.map((_d, c): [string, ParamDef] => ['MOD MATRIX', matrixCellDef(s, c)]),
    ),
  ];

  it.each(cards.map(([card, def]) => [def.id, card, def] as const))('knob %i on %s matches its byte', (id, card, def) => {
    const f = field(id);
    expect([f.card, f.label, f.fullLabel, f.center]).toEqual([card, def.label, def.fullLabel, def.center]);
    expect(widgetMax(def)).toBe(f.max);
    const values = range(0, f.max);
    switch (f.values.kind) {
      case 'list': {
        const names = f.values.list;
        // the WAVE knobs show numbered labels of the same names
        values.forEach((v) => expect(def.enums?.[v]?.replace(/^\d+\./, '')).toBe(names[v]));
        break;
      }
      case 'amount':
        expect([def.fmt, def.sub, def.enums]).toEqual([undefined, fmtPercent, undefined]);
        break;
      case 'bipolar':
        expect([def.fmt, def.sub, def.center]).toEqual([fmtOffset63, fmtBipolarPercent, 63]);
        break;
      case 'format': {
        const fmt = f.values.fmt;
        const shown = def.fmt ?? def.sub;
        expect(values.map((v) => shown?.(v))).toEqual(values.map(fmt));
        break;
      }
      default:
        throw new Error(`byte ${id} is not a knob parameter (${f.values.kind})`);
    }
  });

  it('gives every byte of the card and matrix areas a knob', () => {
    const knobCards = new Set([...EDIT_CARDS, ...ENVELOPE_CARDS].map((c) => c.title).concat('MOD MATRIX'));
    const knobIds = new Set(cards.map(([, def]) => def.id));
    const missing = BYTE_MAP.filter((f) => f.card !== null && knobCards.has(f.card) && !knobIds.has(f.id));
    expect(missing.map((f) => f.id)).toEqual([]);
  });
});

describe('byte map against the settings tables', () => {
  const settings: SettingDef[] = [...SETTINGS_CARDS.flatMap((c) => c.items), ...QUICK_FIELDS];
  const imageSettings = settings.filter((s) => s.global !== true);

  it.each(imageSettings.map((s) => [s.id, s.label, s] as const))('field %i (%s) matches its byte', (id, _label, s) => {
    const f = field(id);
    expect(f.label).toBe(s.label);
    switch (s.kind) {
      case 'enum':
        expect(f.values.kind === 'list' && f.values.list).toEqual(s.enums);
        break;
      case 'range':
        if (s.assignId !== undefined) {
          expect(f.values).toEqual({ kind: 'limit', assignId: s.assignId });
        } else {
          expect([s.min ?? 0, s.max ?? 127]).toEqual([f.min, f.max]);
        }
        break;
      case 'bool':
        expect([f.values.kind, f.max]).toEqual(['switch', 1]);
        break;
      case 'cc':
        expect([f.values.kind, f.max]).toEqual(['cc-index', 86]);
        break;
      case 'color':
        expect([f.values, field(id + 1).values]).toEqual([
          { kind: 'color', part: 'high' },
          { kind: 'color', part: 'low' },
        ]);
        break;
    }
  });

  it('gives every settings byte a field, and the settings cards of the byte map match', () => {
    const settingIds = new Set(imageSettings.map((s) => s.id));
    const withoutField = BYTE_MAP.filter(
      (f) =>
        ['TUNING', 'MIDI', 'ENCODERS', 'EXP PEDAL', 'MOD WHEEL', 'SCOPE / COLOR'].includes(f.card ?? '') &&
        !settingIds.has(f.id) &&
        f.id !== 221,
    ).map((f) => f.id);
    expect(withoutField).toEqual([]);
    for (const card of SETTINGS_CARDS.filter((c) => c.title !== 'GLOBAL')) {
      for (const item of card.items) expect(field(item.id).card, `field ${item.id}`).toBe(card.title);
    }
  });

  it('keeps the global settings out of the image', () => {
    const globals = settings.filter((s) => s.global === true).map((s) => s.id);
    expect(globals).toEqual([256, 257]);
    expect(globals.every((id) => BYTE_MAP[id] === undefined)).toBe(true);
  });
});
