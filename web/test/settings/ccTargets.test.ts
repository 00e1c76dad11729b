import { beforeAll, describe, expect, it } from 'vitest';
import { knobWidgets } from '../../src/main/editor/widgetRegistry';
import { CC_TO_PARAM } from '../../src/main/preset/midiCc';
import { ccTargetDef, ccTargetMax, ccTargetText } from '../../src/main/settings/ccTargets';
import { registerAllKnobs } from '../editor/knobFixture';

describe('assigned parameter ranges and texts', () => {
  beforeAll(registerAllKnobs);

  it.each([
    [19, 99],
    [25, 19],
    [20, 48],
    [26, 48],
    [27, 100],
    [24, 9],
    [29, 10],
    [34, 1],
    [38, 6],
    [40, 6],
    [54, 2],
    [58, 2],
    [62, 2],
    [66, 4],
    [98, 4],
    [99, 4],
    [15, 127],
    [70, 127],
    [0, 127],
    [1, 127],
    [32, 127],
  ])('ccTargetMax(%i) is %i', (cc, max) => {
    expect(ccTargetMax(cc)).toBe(max);
  });

  it('no other CC than those listed has a top below 127', () => {
    const short = [...CC_TO_PARAM.keys()].filter((cc) => ccTargetMax(cc) !== 127);
    expect(short).toEqual([19, 20, 24, 25, 26, 27, 29, 34, 38, 40, 54, 58, 62, 66, 98, 99]);
  });

  it('writes limits in the assigned parameter’s own text', () => {
    expect(ccTargetText(20, 48)).toBe('+24st');
    expect(ccTargetText(29, 10)).toBe('FRMT HIGH');
    expect(ccTargetText(25, 30)).toBe('30');
    expect(ccTargetText(15, 64)).toBe('64');
    expect(ccTargetText(70, 0)).toBe('-63');
    expect(ccTargetText(1, 5)).toBe('5');
  });

  it('finds no target before the knobs are built', () => {
    const saved = new Map(knobWidgets);
    knobWidgets.clear();
    try {
      expect(ccTargetDef(20)).toBeNull();
      expect(ccTargetMax(20)).toBe(127);
      expect(ccTargetText(20, 48)).toBe('48');
    } finally {
      for (const [id, w] of saved) knobWidgets.set(id, w);
    }
  });
});
