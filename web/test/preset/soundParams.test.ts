import { describe, expect, it } from 'vitest';
import { fmtOffset63 } from '../../src/main/preset/formatters';
import {
  adsrParams,
  EDIT_CARDS,
  ENVELOPE_CARDS,
  formatValue,
  MATRIX_DEST_BASES,
  MATRIX_DESTINATIONS,
  matrixCellDef,
  widgetKind,
  widgetMax,
  type ParamDef,
} from '../../src/main/preset/soundParams';
import { FILTER_TYPES, WAVE_LABELS, WAVE_NAMES, waveGroup } from '../../src/main/preset/valueLists';
import { allKnobDefs } from '../editor/knobFixture';

const cardParams = (): ParamDef[] => [...EDIT_CARDS, ...ENVELOPE_CARDS].flatMap((c) => c.params);
const byId = (id: number): ParamDef => {
  const def = cardParams().find((d) => d.id === id);
  if (def === undefined) throw new Error(`no parameter ${id}`);
  return def;
};

describe('card tables', () => {
  it('hold 102 widgets with distinct ids: 48 in the first row, 26 in the second, 28 in the matrix', () => {
    const defs = allKnobDefs();
    expect(EDIT_CARDS.flatMap((c) => c.params)).toHaveLength(48);
    expect(ENVELOPE_CARDS.flatMap((c) => c.params)).toHaveLength(26);
    expect(defs).toHaveLength(102);
    expect(new Set(defs.map((d) => d.id)).size).toBe(102);
  });

  it('list the cards in order with their canvases and flags', () => {
    expect(EDIT_CARDS.map((c) => c.title)).toEqual([
      'INPUT',
      'TRACKER',
      'OSC A',
      'OSC B',
      'FILTER',
      'DIST',
      'MODULATION',
      'DELAY',
      'REVERB',
      'OUT',
    ]);
    expect(ENVELOPE_CARDS.map((c) => [c.title, c.canvas?.id, c.canvas?.w, c.canvas?.h, c.canvasScale])).toEqual([
      ['AMP ADSR', 'adsr-canvas-0', 128, 48, 1],
      ['FILTER ADSR', 'adsr-canvas-1', 128, 48, 1],
      ['MOD ADSR', 'adsr-canvas-2', 128, 48, 1],
      ['LFO1', 'lfo-canvas-0', 64, 60, 1],
      ['LFO2', 'lfo-canvas-1', 64, 60, 1],
      ['ENV FOLLOWER', 'env-canvas', 128, 40, 1],
    ]);
    const flags = EDIT_CARDS.filter((c) => c.canvas || c.sideCanvas || c.breakBefore || c.flat).map((c) => ({
      title: c.title,
      canvas: c.canvas,
      side: c.sideCanvas === true,
      brk: c.breakBefore === true,
      flat: c.flat === true,
    }));
    expect(flags).toEqual([
      { title: 'OSC A', canvas: { id: 'osc-wave-a', w: 512, h: 88 }, side: false, brk: false, flat: false },
      { title: 'OSC B', canvas: { id: 'osc-wave-b', w: 512, h: 88 }, side: false, brk: false, flat: false },
      { title: 'FILTER', canvas: { id: 'filter-curve', w: 128, h: 54 }, side: true, brk: false, flat: false },
      { title: 'DIST', canvas: undefined, side: false, brk: true, flat: false },
      { title: 'DELAY', canvas: undefined, side: false, brk: false, flat: true },
    ]);
    expect(EDIT_CARDS.every((c) => c.canvasScale === undefined)).toBe(true);
  });

  it('keep card order of display, not of bytes', () => {
    const ids = (title: string): number[] => EDIT_CARDS.find((c) => c.title === title)?.params.map((p) => p.id) ?? [];
    expect(ids('OSC A')).toEqual([2, 3, 5, 6, 7, 4]);
    expect(ids('MODULATION')).toEqual([24, 26, 25, 27]);
    expect(ids('DELAY')).toEqual([28, 29, 129, 30, 31, 128, 131, 130]);
    expect(ids('OUT')).toEqual([152, 37, 36]);
  });

  it('leave out members that a parameter does not have', () => {
    expect(Object.keys(byId(0)).sort()).toEqual(['enc', 'id', 'label', 'sub']);
    expect(Object.keys(byId(152)).sort()).toEqual(['enums', 'id', 'label']);
    expect(Object.keys(byId(153)).sort()).toEqual(['enums', 'fullLabel', 'id', 'label']);
  });

  it('give the encoder accents of the table', () => {
    const enc = (id: number): number | undefined => byId(id).enc;
    expect([enc(122), enc(123), enc(126), enc(127), enc(39), enc(41), enc(40)]).toEqual([1, 1, 1, 3, 1, 3, 2]);
    expect([enc(152), enc(153)]).toEqual([undefined, undefined]);
    expect(adsrParams(46).map((d) => [d.id, d.label, d.enc])).toEqual([
      [46, 'A', 0],
      [47, 'D', 1],
      [48, 'S', 2],
      [49, 'R', 3],
    ]);
  });

  it('attach the secondary and tempo texts to the tooltip members', () => {
    const rate = byId(39);
    expect([rate.fmt?.(63), rate.sub?.(63), rate.tip?.(63)]).toEqual(['2.56Hz', '63', '♩=153']);
    const release = adsrParams(42)[3];
    expect([release?.fmt?.(106), release?.sub?.(106)]).toEqual(['1.01s', '106']);
  });
});

describe('widget classification', () => {
  const kinds = (kind: string): number[] =>
    cardParams()
      .filter((d) => widgetKind(d) === kind)
      .map((d) => d.id)
      .sort((a, b) => a - b);

  it('sorts the card parameters into pills, dot knobs, value-box knobs and arc knobs', () => {
    expect(kinds('pill')).toEqual([90, 122, 123, 128]);
    expect(kinds('dot-knob')).toEqual([7, 16, 20, 24, 28, 32, 38, 40, 86, 87, 126, 127, 129, 152, 153]);
    expect(kinds('box-knob')).toEqual([2, 9]);
    const arcs = kinds('arc-knob');
    expect(arcs).toHaveLength(cardParams().length - 4 - 15 - 2);
    expect(arcs.filter((id) => byId(id).center !== undefined)).toEqual([3, 10, 15, 19]);
  });

  it('makes every matrix cell a mini knob, even one with two names', () => {
    expect(widgetKind(matrixCellDef(0, 0), true)).toBe('mini-knob');
    expect(widgetKind({ id: 1, label: 'X', enums: ['A', 'B'] }, true)).toBe('mini-knob');
  });

  it.each([
    [{ id: 3, label: 'P', max: 48, enums: ['a'] }, 48],
    [{ id: 7, label: 'P', enums: ['a', 'b', 'c'] }, 2],
    [{ id: 0, label: 'P' }, 127],
  ])('widgetMax(%j) is %i', (def, max) => {
    expect(widgetMax(def)).toBe(max);
  });
});

describe('formatValue', () => {
  it('prefers enum names, then fmt, then the number', () => {
    expect(formatValue(byId(16), 3)).toBe('HPF 6dB');
    expect(formatValue(byId(16), 12)).toBe('12');
    expect(formatValue(byId(9), 30)).toBe('30');
    expect(formatValue(byId(3), 48)).toBe('+24st');
    expect(formatValue(byId(0), 64)).toBe('64');
  });
});

describe('modulation matrix', () => {
  it('numbers the cells from each column base plus the source index', () => {
    const ids = [0, 1, 2, 3].map((s) => MATRIX_DESTINATIONS.map((_, c) => matrixCellDef(s, c).id));
    expect(ids).toEqual([
      [62, 54, 70, 74, 66, 58, 78],
      [63, 55, 71, 75, 67, 59, 79],
      [64, 56, 72, 76, 68, 60, 80],
      [65, 57, 73, 77, 69, 61, 81],
    ]);
    expect(new Set(ids.flat()).size).toBe(28);
    expect(Math.min(...MATRIX_DEST_BASES)).toBe(54);
  });

  it('builds bipolar and plain cells', () => {
    const adsr = matrixCellDef(0, 0);
    expect(adsr).toMatchObject({ id: 62, label: 'ADSR → OSC A PITCH', enc: 0, center: 63, fmt: fmtOffset63 });
    expect(adsr.sub?.(0)).toBe('-100%');
    const lfo = matrixCellDef(2, 6);
    expect(Object.keys(lfo).sort()).toEqual(['enc', 'id', 'label', 'sub']);
    expect([lfo.id, lfo.label, lfo.enc, lfo.sub?.(64)]).toEqual([80, 'LFO2 → FILTER FREQ', 2, '50%']);
    expect(matrixCellDef(3, 1).label).toBe('ENV → OSC A VOLUME');
    expect(() => matrixCellDef(4, 0)).toThrow(RangeError);
  });
});

describe('waves', () => {
  it('labels waves by number, telling the two DIDGERIDOOs apart', () => {
    expect(WAVE_NAMES).toHaveLength(100);
    expect([WAVE_LABELS[0], WAVE_LABELS[41], WAVE_LABELS[63], WAVE_LABELS[80], WAVE_LABELS[99]]).toEqual([
      '1.SAWTOOTH',
      '42.DIDGERIDOO',
      '64.DIDGERIDOO',
      '81.USER WT 1',
      '100.USER SMP 10',
    ]);
    expect(byId(9).enums).toEqual(WAVE_LABELS.slice(0, 20));
    expect(FILTER_TYPES).toHaveLength(11);
  });

  it.each([
    [0, 'HARDSYNC'],
    [19, 'HARDSYNC'],
    [20, 'MORPH'],
    [49, 'MORPH'],
    [50, 'SAMPLE'],
    [79, 'SAMPLE'],
    [80, 'MORPH'],
    [89, 'MORPH'],
    [90, 'SAMPLE'],
    [99, 'SAMPLE'],
    [120, 'SAMPLE'],
  ])('waveGroup(%i) is %s', (index, group) => {
    expect(waveGroup(index)).toBe(group);
  });
});
