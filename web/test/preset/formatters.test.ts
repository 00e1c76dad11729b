import { describe, expect, it } from 'vitest';
import {
  expCurve4,
  expCurve5,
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
  lfoRateHz,
  roundHalfUp,
  withDecimals,
  type Formatter,
} from '../../src/main/preset/formatters';

const envTime3 = fmtEnvTime(3);
const envTime2 = fmtEnvTime(2);

// [name, formatter, value, text]: the documented examples and the unit and decimal switch points.
const cases: [string, Formatter, number, string][] = [
  ['fmtPercent', fmtPercent, 0, '0%'],
  ['fmtPercent', fmtPercent, 64, '50%'],
  ['fmtPercent', fmtPercent, 127, '100%'],
  ['fmtRaw', fmtRaw, 20, '20'],
  ['fmtEnvTime(3)', envTime3, 0, '0ms'],
  ['fmtEnvTime(3)', envTime3, 63, '351ms'],
  ['fmtEnvTime(3)', envTime3, 93, '991ms'],
  ['fmtEnvTime(3)', envTime3, 94, '1.02s'],
  ['fmtEnvTime(3)', envTime3, 127, '3.00s'],
  ['fmtEnvTime(2)', envTime2, 105, '982ms'],
  ['fmtEnvTime(2)', envTime2, 106, '1.01s'],
  ['fmtEnvTime(2)', envTime2, 127, '2.00s'],
  ['fmtLfoRate', fmtLfoRate, 0, '0.020Hz'],
  ['fmtLfoRate', fmtLfoRate, 37, '0.964Hz'],
  ['fmtLfoRate', fmtLfoRate, 38, '1.01Hz'],
  ['fmtLfoRate', fmtLfoRate, 63, '2.56Hz'],
  ['fmtLfoRate', fmtLfoRate, 112, '9.93Hz'],
  ['fmtLfoRate', fmtLfoRate, 113, '10.2Hz'],
  ['fmtLfoRate', fmtLfoRate, 127, '15.0Hz'],
  ['fmtLfoTempo', fmtLfoTempo, 0, '♩=1.20'],
  ['fmtLfoTempo', fmtLfoTempo, 20, '♩=19.2'],
  ['fmtLfoTempo', fmtLfoTempo, 63, '♩=153'],
  ['fmtLfoTempo', fmtLfoTempo, 127, '♩=900'],
  ['fmtSemitones', fmtSemitones, 0, '-24st'],
  ['fmtSemitones', fmtSemitones, 24, '0st'],
  ['fmtSemitones', fmtSemitones, 48, '+24st'],
  ['fmtCents', fmtCents, 0, '-50ct'],
  ['fmtCents', fmtCents, 50, '0ct'],
  ['fmtCents', fmtCents, 100, '+50ct'],
  ['fmtOffset63', fmtOffset63, 0, '-63'],
  ['fmtOffset63', fmtOffset63, 63, '0'],
  ['fmtOffset63', fmtOffset63, 127, '+64'],
  ['fmtBipolarPercent', fmtBipolarPercent, 0, '-100%'],
  ['fmtBipolarPercent', fmtBipolarPercent, 31, '-51%'],
  ['fmtBipolarPercent', fmtBipolarPercent, 62, '-2%'],
  ['fmtBipolarPercent', fmtBipolarPercent, 63, '0%'],
  ['fmtBipolarPercent', fmtBipolarPercent, 64, '+2%'],
  ['fmtBipolarPercent', fmtBipolarPercent, 95, '+50%'],
  ['fmtBipolarPercent', fmtBipolarPercent, 127, '+100%'],
  // 8/64 is exactly 12.5%: the half goes up
  ['fmtBipolarPercent', fmtBipolarPercent, 71, '+13%'],
  ['fmtSyncRatio', fmtSyncRatio, 0, 'x1.00'],
  ['fmtSyncRatio', fmtSyncRatio, 63, 'x2.49'],
  ['fmtSyncRatio', fmtSyncRatio, 127, 'x4.00'],
  ['fmtMorphFrame', fmtMorphFrame, 0, '1.0'],
  ['fmtMorphFrame', fmtMorphFrame, 64, '32.7'],
  ['fmtMorphFrame', fmtMorphFrame, 127, '64.0'],
  ['fmtResonance', fmtResonance, 0, '1.0'],
  ['fmtResonance', fmtResonance, 63, '1.7'],
  ['fmtResonance', fmtResonance, 100, '4.1'],
  ['fmtResonance', fmtResonance, 127, '10.0'],
  ['fmtDrive', fmtDrive, 0, 'x1.0'],
  ['fmtDrive', fmtDrive, 127, 'x10.0'],
  ['fmtDelayTime', fmtDelayTime, 0, '10ms'],
  ['fmtDelayTime', fmtDelayTime, 63, '501ms'],
  ['fmtDelayTime', fmtDelayTime, 127, '1000ms'],
  ['fmtDelayModRate', fmtDelayModRate, 0, '0.20Hz'],
  ['fmtDelayModRate', fmtDelayModRate, 63, '5.07Hz'],
  ['fmtDelayModRate', fmtDelayModRate, 127, '20.00Hz'],
  ['fmtEnvSens', fmtEnvSens, 0, '0.10'],
  ['fmtEnvSens', fmtEnvSens, 63, '0.55'],
  ['fmtEnvSens', fmtEnvSens, 127, '1.00'],
  ['fmtMidiSens', fmtMidiSens, 0, '0.01'],
  ['fmtMidiSens', fmtMidiSens, 63, '0.50'],
  ['fmtMidiSens', fmtMidiSens, 127, '1.00'],
  ['fmtEnvAttack', fmtEnvAttack, 0, '0.1ms'],
  ['fmtEnvAttack', fmtEnvAttack, 63, '49.7ms'],
  ['fmtEnvAttack', fmtEnvAttack, 127, '100.0ms'],
  ['fmtEnvRelease', fmtEnvRelease, 0, '10ms'],
  ['fmtEnvRelease', fmtEnvRelease, 63, '501ms'],
  ['fmtEnvRelease', fmtEnvRelease, 127, '1000ms'],
];

describe('value formatters', () => {
  it.each(cases)('%s(%i) reads %s', (_name, fmt, value, text) => {
    expect(fmt(value)).toBe(text);
  });

  it('uses only hyphen-minus for negatives and no sign for zero', () => {
    for (const fmt of [fmtSemitones, fmtCents, fmtOffset63, fmtBipolarPercent]) {
      for (let v = 0; v <= 127; v++) {
        const text = fmt(v);
        expect(text).not.toMatch(/[\u2212\u2013]/);
        expect(text).not.toMatch(/^[+-]0(?!\.)/);
      }
    }
  });

  it('gives both ends of the bipolar scale the same magnitude, unlike the plain offset', () => {
    expect([fmtBipolarPercent(0), fmtBipolarPercent(127)]).toEqual(['-100%', '+100%']);
    expect([fmtOffset63(0), fmtOffset63(127)]).toEqual(['-63', '+64']);
  });
});

describe('rounding', () => {
  it.each([
    [2.5, 3],
    [-2.5, -2],
    [-1.5, -1],
    [0.49, 0],
    [-0.4, 0],
  ])('roundHalfUp(%d) is %d', (x, n) => {
    expect(roundHalfUp(x)).toBe(n);
  });

  it.each([
    [0.125, 2, '0.13'],
    [1, 2, '1.00'],
    [9.996, 2, '10.00'],
    [-0.001, 2, '0.00'],
    [12.25, 1, '12.3'],
  ])('withDecimals(%d, %i) is %s', (x, n, text) => {
    expect(withDecimals(x, n)).toBe(text);
  });
});

describe('curves', () => {
  it('run from 0 to 1 and clamp outside', () => {
    for (const curve of [expCurve4, expCurve5]) {
      expect(curve(0)).toBe(0);
      expect(curve(1)).toBeCloseTo(1, 12);
      expect(curve(-0.5)).toBe(0);
      expect(curve(2)).toBe(1);
      expect(curve(0.5)).toBeLessThan(0.5);
    }
  });

  it('lfoRateHz runs from 0.02 Hz to 15 Hz and keeps rising', () => {
    expect(lfoRateHz(0)).toBeCloseTo(0.02, 12);
    expect(lfoRateHz(127)).toBeCloseTo(15, 12);
    for (let v = 1; v <= 127; v++) expect(lfoRateHz(v)).toBeGreaterThan(lfoRateHz(v - 1));
  });
});
