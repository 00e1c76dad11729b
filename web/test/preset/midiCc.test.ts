import { describe, expect, it } from 'vitest';
import { BYTE_MAP } from './byteMap';
import {
  CC_INDEX_MAX,
  CC_LABELS,
  CC_TO_INDEX,
  CC_TO_PARAM,
  ccFromIndex,
  ccIndexLabel,
  ccLabel,
  PARAM_TO_CC,
} from '../../src/main/preset/midiCc';
import { allKnobDefs } from '../editor/knobFixture';

describe('selector indexes', () => {
  it.each([
    [1, 15],
    [17, 31],
    [18, 33],
    [86, 101],
  ])('index %i is CC %i', (index, cc) => {
    expect(ccFromIndex(index)).toBe(cc);
  });

  it('name 86 distinct CCs and skip CC 32', () => {
    const ccs = Array.from({ length: CC_INDEX_MAX }, (_, i) => ccFromIndex(i + 1));
    expect(new Set(ccs).size).toBe(86);
    expect(ccs).not.toContain(32);
    expect([...CC_TO_INDEX].every(([cc, index]) => ccFromIndex(index) === cc)).toBe(true);
  });

  it.each([
    [0, '—'],
    [1, 'CC15 SENS'],
    [17, 'CC31 FLT RES'],
    [18, 'CC33 FLT ADSR'],
    [55, 'CC70 MOD A PITCH ADSR'],
    [82, 'CC97 MOD FLT ENV'],
    [86, 'CC101 TRK GLIDE'],
    [87, '87?'],
    [90, '90?'],
  ])('index %i shows %s', (index, text) => {
    expect(ccIndexLabel(index)).toBe(text);
  });

  it('labels CCs by number, with the short label where there is one', () => {
    expect(ccLabel(0)).toBe('—');
    expect(ccLabel(20)).toBe('CC20 A PITCH');
    expect(ccLabel(1)).toBe('CC1 MOD WHEEL');
    expect(ccLabel(102)).toBe('CC102 FOOTSWITCH');
    expect(ccLabel(32)).toBe('CC32');
  });
});

describe('CC targets', () => {
  it('cover exactly the 86 selectable CCs, each moving its own existing knob', () => {
    const selectable = Array.from({ length: CC_INDEX_MAX }, (_, i) => ccFromIndex(i + 1)).sort((a, b) => a - b);
    expect([...CC_TO_PARAM.keys()]).toEqual(selectable);
    const bytes = [...CC_TO_PARAM.values()];
    expect(new Set(bytes).size).toBe(86);
    const knobIds = new Set(allKnobDefs().map((d) => d.id));
    expect(bytes.filter((b) => !knobIds.has(b))).toEqual([]);
    expect([...PARAM_TO_CC].every(([byte, cc]) => CC_TO_PARAM.get(cc) === byte)).toBe(true);
  });

  it('label every selectable CC and only CC 1 and CC 102 besides', () => {
    expect([...CC_LABELS.keys()].filter((cc) => !CC_TO_PARAM.has(cc))).toEqual([1, 102]);
    expect(CC_LABELS.size).toBe(88);
  });

  it('move, for each knob CC, the parameter its label names', () => {
    // [CC, card, label] of the parameter each CC controls
    const expected: [number, string, string][] = [
      [15, 'INPUT', 'SENS'],
      [16, 'INPUT', 'COMP'],
      [17, 'OUT', 'DRY'],
      [18, 'OUT', 'WET'],
      [19, 'OSC A', 'WAVE'],
      [20, 'OSC A', 'PITCH'],
      [21, 'OSC A', 'VOL'],
      [22, 'OSC A', 'HARDSYNC'],
      [23, 'OSC A', 'MORPH'],
      [24, 'OSC A', 'PLAY'],
      [25, 'OSC B', 'WAVE'],
      [26, 'OSC B', 'PITCH'],
      [27, 'OSC B', 'DETUNE'],
      [28, 'OSC B', 'VOL'],
      [29, 'FILTER', 'TYPE'],
      [30, 'FILTER', 'FREQ'],
      [31, 'FILTER', 'RES'],
      [33, 'FILTER', 'ADSR MIX'],
      [34, 'FILTER', 'CLIP'],
      [35, 'FILTER', 'DRIVE'],
      [36, 'FILTER', 'K.TRK'],
      [37, 'FILTER', 'MIX'],
      [38, 'LFO1', 'WAVE'],
      [39, 'LFO1', 'RATE'],
      [40, 'LFO2', 'WAVE'],
      [41, 'LFO2', 'RATE'],
      [42, 'AMP ADSR', 'A'],
      [43, 'AMP ADSR', 'D'],
      [44, 'AMP ADSR', 'S'],
      [45, 'AMP ADSR', 'R'],
      [46, 'FILTER ADSR', 'A'],
      [47, 'FILTER ADSR', 'D'],
      [48, 'FILTER ADSR', 'S'],
      [49, 'FILTER ADSR', 'R'],
      [50, 'MOD ADSR', 'A'],
      [51, 'MOD ADSR', 'D'],
      [52, 'MOD ADSR', 'S'],
      [53, 'MOD ADSR', 'R'],
      [54, 'DIST', 'TYPE'],
      [55, 'DIST', 'GAIN'],
      [56, 'DIST', 'TONE'],
      [57, 'DIST', 'MIX'],
      [58, 'MODULATION', 'TYPE'],
      [59, 'MODULATION', 'DEPTH'],
      [60, 'MODULATION', 'RATE'],
      [61, 'MODULATION', 'MIX'],
      [62, 'DELAY', 'TYPE'],
      [63, 'DELAY', 'TIME'],
      [64, 'DELAY', 'F.B.'],
      [65, 'DELAY', 'MIX'],
      [66, 'REVERB', 'TYPE'],
      [67, 'REVERB', 'TIME'],
      [68, 'REVERB', 'DAMP'],
      [69, 'REVERB', 'MIX'],
      [98, 'TRACKER', 'OCT'],
      [99, 'TRACKER', 'CHROM'],
      [100, 'TRACKER', 'HNX'],
      [101, 'TRACKER', 'GLIDE'],
    ];
    const actual = expected.map(([cc]) => {
      const field = BYTE_MAP[CC_TO_PARAM.get(cc) ?? -1];
      return [cc, field?.card, field?.label];
    });
    expect(actual).toEqual(expected);
  });

  it('map each modulation CC to the matrix cell of its destination and source', () => {
    for (let cc = 70; cc <= 97; cc++) {
      const field = BYTE_MAP[CC_TO_PARAM.get(cc) ?? -1];
      const label = CC_LABELS.get(cc) ?? '';
      const [, , source] = /^MOD (.+) (ADSR|LFO1|LFO2|ENV)$/.exec(label) ?? [];
      expect(field?.card).toBe('MOD MATRIX');
      expect(field?.label?.startsWith(`${source} → `)).toBe(true);
    }
    const dest = (cc: number): string | null | undefined => BYTE_MAP[CC_TO_PARAM.get(cc) ?? -1]?.label;
    expect([dest(70), dest(76), dest(79), dest(82), dest(88), dest(93), dest(97)]).toEqual([
      'ADSR → OSC A PITCH',
      'LFO2 → OSC A VOLUME',
      'LFO1 → HARDSYNC',
      'ADSR → MORPHING',
      'LFO2 → OSC B PITCH',
      'ENV → OSC B VOLUME',
      'ENV → FILTER FREQ',
    ]);
  });

  it('leave the unassignable parameters without a CC', () => {
    const withoutCc = allKnobDefs()
      .map((d) => d.id)
      .filter((id) => !PARAM_TO_CC.has(id))
      .sort((a, b) => a - b);
    expect(withoutCc).toEqual([122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 152, 153]);
  });
});
