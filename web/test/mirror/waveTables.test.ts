import { describe, expect, it } from 'vitest';
import { WAVE_NAMES } from '../../src/main/preset/valueLists';
import { BASIC_WAVES, MORPH_TABLES, morphTableFor, SAMPLE_ENVELOPES, sampleEnvelopeFor } from '../../src/mirror/waveTables';

const ks = Array.from({ length: 256 }, (_, k) => k);
const basic = (name: string): readonly number[] => BASIC_WAVES[WAVE_NAMES.indexOf(name)];
const morph = (name: string) => MORPH_TABLES[WAVE_NAMES.indexOf(name) - 20];
const outline = (name: string) => SAMPLE_ENVELOPES[WAVE_NAMES.lastIndexOf(name) - 50];

/** Mean squared slope over mean square: how much high-frequency content a cycle has. */
function roughness(cycle: ArrayLike<number>): number {
  let slope = 0;
  let power = 0;
  for (let k = 0; k < cycle.length; k++) {
    slope += (cycle[(k + 1) % cycle.length] - cycle[k]) ** 2;
    power += cycle[k] ** 2;
  }
  return slope / power;
}

const mean = (values: ArrayLike<number>, from: number, to: number): number =>
  Array.from(values)
    .slice(from, to)
    .reduce((s, v) => s + v, 0) /
  (to - from);

describe('basic waves', () => {
  it('holds 20 cycles of 256 values in −1..+1 with at most four decimals', () => {
    expect(BASIC_WAVES).toHaveLength(20);
    for (const cycle of BASIC_WAVES) {
      expect(cycle).toHaveLength(256);
      expect(cycle.filter((v) => Math.abs(v) > 1 || Math.round(v * 10000) / 10000 !== v)).toEqual([]);
    }
  });

  it.each<[string, (k: number) => number]>([
    ['SINE', (k) => Math.round(Math.sin((2 * Math.PI * k) / 256) * 10000) / 10000 + 0],
    ['PULSE 25%', (k) => (k < 64 ? 1 : -1)],
    ['PULSE 12.5%', (k) => (k < 32 ? 1 : -1)],
    ['GAME1', (k) => 0.25 * [0, 1, 2, 3, 4, 3, 2, 1, 0, -1, -2, -3, -4, -3, -2, -1][Math.floor(k / 16)]],
  ])('%s follows its rule at every element', (name, rule) => {
    expect(basic(name)).toEqual(ks.map(rule));
  });

  it.each<[string, Record<number, number>]>([
    ['SAWTOOTH', { 0: 0, 127: 1, 128: 0, 129: -1 }],
    ['SQUARE', { 0: 0, 1: 1, 127: 1, 128: 0, 129: -1, 255: -1 }],
    ['TRIANGLE', { 0: 0, 64: 1, 128: 0, 192: -1 }],
  ])('%s has its fixed points', (name, points) => {
    for (const [k, v] of Object.entries(points)) expect(basic(name)[Number(k)], `element ${k}`).toBe(v);
  });

  it.each(['SAWTOOTH', 'SQUARE'])('%s is odd about its middle: element 256 − k is minus element k', (name) => {
    const cycle = basic(name);
    for (let k = 1; k < 256; k++) expect(cycle[256 - k] + cycle[k], `element ${k}`).toBe(0);
  });

  it('draws the saw as a rise with ripple and the triangle close to linear', () => {
    const saw = basic('SAWTOOTH');
    expect(saw[64]).toBeGreaterThan(0.3);
    expect(saw[64]).toBeLessThan(0.6);
    for (let k = 8; k < 120; k += 8) expect(saw[k + 8]).toBeGreaterThan(saw[k]);
    const tri = basic('TRIANGLE');
    for (let k = 0; k <= 64; k++) expect(Math.abs(tri[k] - k / 64)).toBeLessThan(0.01);
  });

  it('makes BIT NOISE of +1 and −1 only, in no short repeating pattern', () => {
    const noise = basic('BIT NOISE');
    expect(new Set(noise)).toEqual(new Set([1, -1]));
    for (const period of [2, 4, 8, 16, 32, 64, 128]) expect(noise.slice(period)).not.toEqual(noise.slice(0, 256 - period));
    expect(Math.abs(noise.reduce((s, v) => s + v, 0))).toBeLessThan(64);
  });

  it('makes the stepped game waves from few levels and the smooth ones without steps', () => {
    for (const name of ['GAME1', 'GAME2', 'GAME3', 'GAME4', 'GAME5']) expect(new Set(basic(name)).size).toBeLessThanOrEqual(16);
    for (const name of ['SINE', 'ORGAN1', 'E.PIANO', 'AH', 'EH']) expect(new Set(basic(name)).size).toBeGreaterThan(100);
    expect(roughness(basic('DULL SQUARE'))).toBeLessThan(roughness(basic('SQUARE')));
  });
});

describe('morph tables', () => {
  it('holds 30 records for waves 21-50, named as the wave list names them', () => {
    expect(MORPH_TABLES).toHaveLength(30);
    MORPH_TABLES.forEach((table, r) => {
      expect(table.wave).toBe(21 + r);
      expect(table.name).toBe(WAVE_NAMES[20 + r]);
    });
    expect(MORPH_TABLES.find((t) => t.wave === 40)?.name).toBe('TORNWICK');
  });

  it('holds 64 frames of 128 integers in −127..+127 in every table', () => {
    for (const table of MORPH_TABLES) {
      expect(table.steps).toHaveLength(64);
      for (const frame of table.steps) {
        expect(frame).toHaveLength(128);
        expect(Array.from(frame).filter((v) => !Number.isInteger(v) || Math.abs(v) > 127)).toEqual([]);
      }
    }
  });

  it('starts BASIC with the sine of its rule', () => {
    const expected = Array.from({ length: 128 }, (_, k) => Math.round(127 * Math.sin((2 * Math.PI * k) / 128)));
    expect(Array.from(morph('BASIC').steps[0])).toEqual(expected);
  });

  it('moves smoothly: neighbouring frames differ by at most a quarter of full scale (RMS)', () => {
    for (const table of MORPH_TABLES) {
      for (let f = 1; f < 64; f++) {
        let sum = 0;
        for (let k = 0; k < 128; k++) sum += (table.steps[f][k] - table.steps[f - 1][k]) ** 2;
        expect(Math.sqrt(sum / 128), `${table.name} frame ${f}`).toBeLessThanOrEqual(32);
      }
    }
  });

  it('sweeps as the names say', () => {
    const duty = (frame: Int8Array): number => frame.filter((v) => v > 0).length / 128;
    const pwm = morph('PWM').steps;
    expect(duty(pwm[0])).toBeCloseTo(0.5, 1);
    expect(duty(pwm[63])).toBeLessThan(0.1);
    for (const name of ['FILTER', 'ACID', 'FM', 'FOLDING', 'NOISE MIX', 'NOISE ZOOM', 'BIT HARM']) {
      const steps = morph(name).steps;
      expect(roughness(steps[63]), name).toBeGreaterThan(2 * roughness(steps[0]));
    }
    const levels = (frame: Int8Array): number => new Set(frame).size;
    expect(levels(morph('QUANTIZE').steps[63])).toBeLessThanOrEqual(3);
    expect(levels(morph('QUANTIZE').steps[0])).toBeGreaterThan(40);
    expect(levels(morph('CRUSH').steps[63])).toBeLessThan(levels(morph('CRUSH').steps[0]));
  });
});

describe('sample outlines', () => {
  it('holds 30 records for waves 51-80 with lengths and outlines in range', () => {
    expect(SAMPLE_ENVELOPES).toHaveLength(30);
    SAMPLE_ENVELOPES.forEach((s, r) => {
      expect(s.wave).toBe(51 + r);
      expect(s.name).toBe(WAVE_NAMES[50 + r]);
      expect(s.length).toBeGreaterThan(0);
      expect(s.length).toBeLessThanOrEqual(172032);
      expect(s.pos).toHaveLength(128);
      expect(s.neg).toHaveLength(128);
      expect(Array.from(s.pos).filter((v) => v < 0 || v > 71)).toEqual([]);
      expect(Array.from(s.neg).filter((v) => v < -73 || v > 0 || Object.is(v, -0))).toEqual([]);
    });
  });

  it('decays for struck sounds and swells for bowed and blown ones', () => {
    for (const name of ['PIANO', 'KALIMBA', 'PIZZ STR', 'KICK 08', 'TUBULAR BELLS']) {
      const s = outline(name);
      expect(mean(s.pos, 0, 16), name).toBeGreaterThan(3 * mean(s.pos, 112, 128));
    }
    for (const name of ['GLASS FRICTION', 'TAPE STRINGS', 'TAPE CHOIR', 'BOWED VIBRA']) {
      const s = outline(name);
      expect(mean(s.pos, 48, 80), name).toBeGreaterThan(2 * mean(s.pos, 0, 4));
      expect(-mean(s.neg, 48, 80), name).toBeGreaterThan(2 * -mean(s.neg, 0, 4));
    }
    expect(outline('KICK 08').length).toBeLessThan(outline('PIANO').length);
  });
});

describe('finding a table by wave index', () => {
  it.each<[number, string | null]>([
    [19, null],
    [20, 'BASIC'],
    [39, 'TORNWICK'],
    [49, 'NOISE MIX'],
    [50, null],
    [20.5, null],
    [-1, null],
  ])('morphTableFor(%d)', (index, name) => {
    expect(morphTableFor(index)?.name ?? null).toBe(name);
  });

  it('gives the record at the index position, wave 21 for index 20', () => {
    expect(morphTableFor(20)).toBe(MORPH_TABLES[0]);
    expect(morphTableFor(20)?.wave).toBe(21);
  });

  it.each<[number, number | null]>([
    [49, null],
    [50, 51],
    [63, 64],
    [79, 80],
    [80, null],
    [99, null],
  ])('sampleEnvelopeFor(%d) is wave %s', (index, wave) => {
    expect(sampleEnvelopeFor(index)?.wave ?? null).toBe(wave);
  });

  it('knows SUIKINKUTSU as index 79 and tells the two DIDGERIDOOs apart', () => {
    expect(sampleEnvelopeFor(79)?.name).toBe('SUIKINKUTSU');
    expect(morphTableFor(41)?.name).toBe('DIDGERIDOO');
    expect(sampleEnvelopeFor(63)?.name).toBe('DIDGERIDOO');
  });
});
