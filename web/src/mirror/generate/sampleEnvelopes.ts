// Peak outlines of the 30 built-in sample waves: the height above and the
// depth below the centre line in each of 128 columns across the sample, and
// the sample's length in frames. Each outline follows how its instrument
// sounds: struck notes decay, bowed and blown ones swell and hold, tremolo
// and echoes show as ripples and repeats.

import { clamp, seededRandom, TAU } from './shapes';
import { OUTLINE_COLUMNS } from '../waveDataCodec';

const POS_MAX = 71;
const NEG_MIN = -73;

export interface GeneratedEnvelope {
  length: number;
  pos: number[];
  neg: number[];
}

/** Loudness 0..1 at x, the fraction of the sample's length. */
type Loudness = (x: number) => number;

interface SampleSketch {
  name: string;
  length: number;
  loudness: Loudness;
  /** How much the peaks vary from column to column (0 smooth, 0.4 rough). */
  rough?: number;
}

/** Rises over `attack` (a fraction of the length), then decays with time constant `tau`. */
const struck =
  (attack: number, tau: number): Loudness =>
  (x) =>
    x < attack ? (x / attack) ** 0.6 : Math.exp(-(x - attack) / tau);

/** Rises over `attack`, holds at `level`, and fades out from `releaseAt` to the end. */
const held =
  (attack: number, level: number, releaseAt: number): Loudness =>
  (x) => {
    const rise = x < attack ? Math.sin(((x / attack) * Math.PI) / 2) : 1;
    const fall = x > releaseAt ? ((1 - x) / (1 - releaseAt)) ** 1.3 : 1;
    return rise * level * fall;
  };

/** Periodic dips of `depth` at `rate` cycles across the whole sample. */
const wobble =
  (base: Loudness, rate: number, depth: number, phase = 0): Loudness =>
  (x) =>
    base(x) * (1 - depth * (0.5 + 0.5 * Math.sin(TAU * rate * x + phase)));

/** Separate strikes, each decaying with `tau`. */
const strikes =
  (hits: readonly (readonly [at: number, level: number])[], tau: number, attack = 0.004): Loudness =>
  (x) =>
    Math.min(
      1,
      hits.reduce((sum, [at, level]) => {
        if (x < at) return sum;
        const t = x - at;
        return sum + level * (t < attack ? t / attack : Math.exp(-(t - attack) / tau));
      }, 0),
    );

const echoes = (count: number, spacing: number, feedback: number): [number, number][] =>
  Array.from({ length: count }, (_, i) => [i * spacing, feedback ** i]);

const bounces = (): [number, number][] => {
  const hits: [number, number][] = [];
  let at = 0;
  let gap = 0.28;
  for (let i = 0; at < 0.97; i++) {
    hits.push([at, 0.85 ** i]);
    at += gap;
    gap *= 0.72;
  }
  return hits;
};

/** Strikes at random moments, the first at the very start. */
const randomHits = (seed: number, count: number): [number, number][] => {
  const rnd = seededRandom(seed);
  const times = [0, ...Array.from({ length: count - 1 }, () => 0.04 + 0.88 * rnd())].sort((x, y) => x - y);
  return times.map((at) => [at, 0.35 + 0.65 * rnd()]);
};

const SKETCHES: readonly SampleSketch[] = [
  { name: 'PIANO', length: 172032, loudness: wobble(struck(0.01, 0.32), 1.5, 0.06) },
  { name: 'E. PIANO R', length: 150000, loudness: wobble(struck(0.01, 0.45), 9, 0.3) },
  { name: 'KALIMBA', length: 62000, loudness: struck(0.005, 0.14) },
  { name: 'SITAR', length: 140000, loudness: wobble(struck(0.015, 0.38), 4, 0.12), rough: 0.22 },
  { name: 'CHIME', length: 130000, loudness: wobble(struck(0.004, 0.45), 6, 0.22) },
  { name: 'TUBULAR BELLS', length: 172032, loudness: wobble(struck(0.004, 0.65), 3, 0.18) },
  { name: 'PIZZ STR', length: 40000, loudness: struck(0.01, 0.09) },
  { name: 'TREM STR', length: 150000, loudness: wobble(held(0.06, 0.9, 0.85), 24, 0.5) },
  { name: 'ANGKLUNG', length: 90000, loudness: wobble(held(0.02, 0.85, 0.6), 14, 0.6), rough: 0.15 },
  { name: 'GLASS FRICTION', length: 160000, loudness: wobble(held(0.45, 0.8, 0.8), 2.5, 0.12) },
  { name: 'BOWED VIBRA', length: 150000, loudness: wobble(held(0.25, 0.85, 0.7), 5, 0.15) },
  { name: 'OCARINA', length: 110000, loudness: wobble(held(0.08, 0.85, 0.85), 7, 0.1) },
  { name: 'BASSOON', length: 120000, loudness: wobble(held(0.1, 0.8, 0.88), 3, 0.06), rough: 0.12 },
  { name: 'DIDGERIDOO', length: 160000, loudness: wobble(held(0.05, 0.9, 0.88), 6, 0.3), rough: 0.12 },
  { name: 'TAPE VIOLIN', length: 130000, loudness: wobble(held(0.15, 0.85, 0.85), 2, 0.08) },
  { name: 'TAPE CELLO', length: 140000, loudness: wobble(held(0.2, 0.88, 0.8), 1.5, 0.08) },
  { name: 'TAPE STRINGS', length: 165000, loudness: wobble(held(0.3, 0.9, 0.75), 2, 0.07) },
  { name: 'TAPE FLUTE', length: 120000, loudness: wobble(held(0.12, 0.75, 0.85), 5, 0.1), rough: 0.2 },
  { name: 'TAPE WINDS', length: 125000, loudness: wobble(held(0.15, 0.8, 0.8), 1.8, 0.1), rough: 0.12 },
  { name: 'TAPE CHOIR', length: 170000, loudness: wobble(held(0.35, 0.85, 0.75), 1.2, 0.1) },
  { name: 'MELLOW', length: 100000, loudness: struck(0.05, 0.6) },
  {
    name: 'FAEMI',
    length: 95000,
    loudness: strikes(
      [
        [0, 0.95],
        [0.5, 0.85],
      ],
      0.22,
      0.03,
    ),
  },
  { name: 'KICK 08', length: 28000, loudness: struck(0.008, 0.14) },
  { name: 'RES NOISE', length: 80000, loudness: struck(0.02, 0.3), rough: 0.35 },
  { name: 'DELAY OSC', length: 150000, loudness: strikes(echoes(5, 0.2, 0.6), 0.07) },
  { name: 'CHORD Q', length: 100000, loudness: (x) => Math.round(struck(0.01, 0.25)(x) * 8) / 8 },
  { name: 'BOUND', length: 120000, loudness: strikes(bounces(), 0.035) },
  { name: 'RANDOM MALLET', length: 110000, loudness: strikes(randomHits(0x3a11e7, 9), 0.05) },
  {
    name: 'BELLS',
    length: 172032,
    loudness: wobble(
      strikes(
        [
          [0, 0.95],
          [0.33, 0.8],
          [0.66, 0.7],
        ],
        0.4,
      ),
      5,
      0.15,
    ),
  },
  // Water drops falling into a buried jar, each ringing out.
  { name: 'SUIKINKUTSU', length: 165000, loudness: strikes(randomHits(0x5171, 6), 0.09), rough: 0.1 },
];

function outline(sketch: SampleSketch, seed: number): GeneratedEnvelope {
  const rnd = seededRandom(seed);
  const rough = sketch.rough ?? 0.06;
  const pos: number[] = [];
  const neg: number[] = [];
  for (let m = 0; m < OUTLINE_COLUMNS; m++) {
    const level = clamp(sketch.loudness((m + 0.5) / OUTLINE_COLUMNS), 0, 1) * 0.97;
    // A waveform's peaks above and below the line differ a little in every column.
    const up = level * (1 - rough * rnd());
    const down = level * (1 - rough * rnd());
    pos.push(clamp(Math.round(POS_MAX * up), 0, POS_MAX));
    neg.push(clamp(-Math.round(-NEG_MIN * down), NEG_MIN, 0) + 0);
  }
  return { length: sketch.length, pos, neg };
}

export function generateSampleEnvelopes(): GeneratedEnvelope[] {
  return SKETCHES.map((sketch, i) => outline(sketch, 0x1000 + i));
}
