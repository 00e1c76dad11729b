// The 20 basic single cycles, 256 values each in −1..+1 with at most four
// decimals. Sine, pulses, GAME1 and the edges of the band-limited saw, square
// and triangle are fixed; the rest is drawn to look and sound like its name.

import {
  additive,
  clamp,
  type Cycle,
  normalize,
  quantize,
  sawPartials,
  sigma,
  squarePartials,
  TAU,
  trianglePartials,
  voiced,
  VOWELS,
  vowelFormants,
} from './shapes';
import { BASIC_LENGTH } from '../waveDataCodec';

const N = BASIC_LENGTH;
const TOP = N / 2 - 1;

const fourDecimals = (v: number): number => Math.round(v * 10000) / 10000 + 0;

/** Element 256 − k is the negative of element k; elements 0 and 128 are 0. */
function oddAboutHalf(firstHalf: (k: number) => number): Cycle {
  const out = new Array<number>(N).fill(0);
  for (let k = 1; k < N / 2; k++) {
    out[k] = firstHalf(k);
    out[N - k] = -out[k] + 0;
  }
  return out;
}

// All harmonics up to the top, no smoothing: the ripple peaks right at the edge.
function sawtooth(): Cycle {
  const raw = additive(N, sawPartials(TOP, false));
  return oddAboutHalf((k) => (k === 127 ? 1 : fourDecimals(raw[k] / raw[127])));
}

function squareWave(): Cycle {
  const raw = additive(N, squarePartials(TOP, false));
  // Symmetric about a quarter cycle, so 127 mirrors 1 exactly.
  return oddAboutHalf((k) => {
    const m = Math.min(k, N / 2 - k);
    return m === 1 ? 1 : fourDecimals(raw[m] / raw[1]);
  });
}

function triangleWave(): Cycle {
  const raw = additive(N, trianglePartials(TOP));
  return oddAboutHalf((k) => {
    const m = Math.min(k, N / 2 - k);
    return m === 64 ? 1 : fourDecimals(raw[m] / raw[64]);
  });
}

const sineWave = (): Cycle => Array.from({ length: N }, (_, k) => fourDecimals(Math.sin((TAU * k) / N)));

const pulseWave = (highCount: number): Cycle => Array.from({ length: N }, (_, k) => (k < highCount ? 1 : -1));

const GAME1_STEPS = [0, 1, 2, 3, 4, 3, 2, 1, 0, -1, -2, -3, -4, -3, -2, -1];
const game1 = (): Cycle => Array.from({ length: N }, (_, k) => 0.25 * GAME1_STEPS[k >> 4]);

/** A 4-bit wave memory of `cells` entries, each held for 256 / cells elements. */
function steppedWave(cells: number, levels: number, shape: (phase: number) => number): Cycle {
  const hold = N / cells;
  return Array.from({ length: N }, (_, k) => {
    const cell = Math.floor(k / hold);
    return quantize(shape((cell + 0.5) / cells), levels);
  });
}

const rampUp = (p: number): number => 2 * p - 1;

// GAME2: a 16-step rising ramp from a 4-bit wave memory.
const game2 = (): Cycle => steppedWave(16, 16, rampUp);

// GAME3: the 4-bit, 32-cell sine of handheld sound chips.
const game3 = (): Cycle => steppedWave(32, 16, (p) => Math.sin(TAU * p));

// GAME4: a buzzy 4-bit mix of a ramp and a square an octave up.
const game4 = (): Cycle => normalize(steppedWave(32, 16, (p) => 0.6 * rampUp(p) + 0.4 * ((p * 2) % 1 < 0.5 ? 1 : -1)));

// GAME5: two pulses stacked into a 3-bit staircase.
const game5 = (): Cycle => steppedWave(16, 8, (p) => 0.55 * (p < 0.25 ? 1 : -1) + 0.45 * (p < 0.5 ? 1 : -1));

/** Drawbars as (harmonic, level) pairs. */
const organ = (bars: readonly (readonly [number, number])[]): Cycle =>
  normalize(
    additive(
      N,
      bars.map(([h, a]) => [h, a] as const),
    ),
  );

const organ1 = (): Cycle =>
  organ([
    [1, 1],
    [2, 0.8],
    [3, 0.65],
  ]);
const organ2 = (): Cycle =>
  organ([
    [1, 1],
    [2, 0.9],
    [3, 0.7],
    [4, 0.6],
    [6, 0.4],
    [8, 0.35],
  ]);
const organ3 = (): Cycle =>
  organ([
    [1, 0.7],
    [2, 0.25],
    [3, 1],
    [4, 0.5],
    [5, 0.45],
    [6, 0.3],
    [8, 0.5],
    [10, 0.2],
  ]);

// A softly driven FM tine with a little bell partial.
const electricPiano = (): Cycle =>
  normalize(
    Array.from({ length: N }, (_, k) => {
      const t = (TAU * k) / N;
      return Math.sin(t + 1.1 * Math.sin(t)) + 0.12 * Math.sin(7 * t);
    }),
  );

// A square with only a few, damped odd harmonics.
const dullSquare = (): Cycle => {
  const partials = squarePartials(15, false).map(([h, a]) => [h, a / (1 + (h / 5) ** 2)] as const);
  return normalize(additive(N, partials));
};

const vowel = (formants: readonly number[]): Cycle => normalize(voiced(N, 110, vowelFormants(formants, 7), 0.9));

// A Weierstrass-like sum: each octave adds a smaller copy of the whole.
const fractal = (): Cycle => {
  const partials = Array.from({ length: 7 }, (_, i) => [2 ** i, 0.62 ** i * sigma(2 ** i, TOP), i * 0.9] as const);
  return normalize(additive(N, partials));
};

// A 15-bit shift register, each bit held for four elements.
const bitNoise = (): Cycle => {
  let reg = 0x4a5d;
  const bits: number[] = [];
  for (let i = 0; i < N / 4; i++) {
    const bit = (reg ^ (reg >> 1)) & 1;
    reg = (reg >> 1) | (bit << 14);
    bits.push(reg & 1 ? 1 : -1);
  }
  return Array.from({ length: N }, (_, k) => bits[k >> 2]);
};

export function generateBasicWaves(): number[][] {
  const waves = [
    sawtooth(),
    squareWave(),
    triangleWave(),
    sineWave(),
    pulseWave(64),
    pulseWave(32),
    game1(),
    game2(),
    game3(),
    game4(),
    game5(),
    organ1(),
    organ2(),
    organ3(),
    electricPiano(),
    dullSquare(),
    vowel(VOWELS.A),
    vowel(VOWELS.E),
    fractal(),
    bitNoise(),
  ];
  return waves.map((cycle) => cycle.map((v) => fourDecimals(clamp(v, -1, 1))));
}
