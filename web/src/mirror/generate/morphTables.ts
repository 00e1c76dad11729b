// The 30 morph wavetables: 64 frames of 128 values in −127..+127 each, frame
// 0 the start of the sweep and frame 63 its end. Every table is a shape that
// changes with one continuous position, so neighbouring frames stay close.

import {
  additive,
  clamp,
  type Cycle,
  type Formant,
  lerpVowel,
  mix,
  normalize,
  type Partial,
  pulse,
  pulsePartials,
  quantize,
  readWrapped,
  removeDc,
  resonance,
  roundHalfAway,
  saw,
  sawPartials,
  seededRandom,
  sigma,
  sine,
  square,
  squarePartials,
  sum,
  TAU,
  triangle,
  voiced,
  VOWELS,
  vowelFormants,
} from './shapes';
import { MORPH_FRAMES, MORPH_LENGTH } from '../waveDataCodec';

const N = MORPH_LENGTH;
const TOP = N / 2 - 1;

/** One table: the picture at position p, 0 (frame 0) to 1 (frame 63). */
type Sweep = (p: number) => Cycle;

const phaseOf = (k: number): number => (TAU * k) / N;
const fromIndex = (f: (k: number) => number): Cycle => Array.from({ length: N }, (_, k) => f(k));
const fromPhase = (f: (t: number) => number): Cycle => Array.from({ length: N }, (_, k) => f(phaseOf(k)));
const expSweep = (from: number, to: number, p: number): number => from * (to / from) ** p;

/** Computes a fixed picture once, on first use. */
function once<T>(make: () => T): () => T {
  let value: T | undefined;
  return () => (value ??= make());
}

/** Crossfades through a list of pictures, spending equal parts of the sweep on each step. */
function through(shapes: readonly Cycle[], p: number): Cycle {
  const x = p * (shapes.length - 1);
  const i = Math.min(Math.floor(x), shapes.length - 2);
  return mix(shapes[i], shapes[i + 1], x - i);
}

/** Holds each picture, with a short crossfade into the next (the last `fade` of each step). */
function stepsWithFades(shapes: readonly Cycle[], p: number, fade = 0.25): Cycle {
  const x = Math.min(p * shapes.length, shapes.length - 1e-9);
  const i = Math.floor(x);
  const local = x - i;
  if (i >= shapes.length - 1 || local < 1 - fade) return shapes[i];
  return mix(shapes[i], shapes[i + 1], (local - (1 - fade)) / fade);
}

/** Harmonic partials of a saw through a filter response given per harmonic. */
function filteredSaw(response: (h: number) => { gain: number; phase: number }, odd = false): Cycle {
  const partials: Partial[] = [];
  const source = odd ? squarePartials(TOP) : sawPartials(TOP);
  for (const [h, a] of source) {
    const r = response(h);
    partials.push([h, a * r.gain, r.phase]);
  }
  return additive(N, partials);
}

const lowpass4 = (cutoff: number) => (h: number) => ({ gain: 1 / Math.sqrt(1 + (h / cutoff) ** 8), phase: 0 });

function resonantLowpass(cutoff: number, q: number, poles: 2 | 4) {
  return (h: number) => {
    const r = resonance(h, cutoff, q);
    return poles === 2 ? r : { gain: r.gain * r.gain, phase: 2 * r.phase };
  };
}

/** A buzz at `f0` hertz with formants; the table's cycle is one period of f0. */
const talk = (f0: number, formants: readonly Formant[], tilt = 1): Cycle => voiced(N, f0, formants, tilt);

const noiseCycle = (seed: number): Cycle => {
  const rnd = seededRandom(seed);
  return removeDc(Array.from({ length: N }, () => rnd() * 2 - 1));
};

/** A fixed random spectrum, 1/√h, with random phases: noise that repeats every cycle. */
const NOISE_SPECTRUM: readonly Partial[] = (() => {
  const rnd = seededRandom(0x5eed);
  return Array.from({ length: TOP }, (_, i) => [i + 1, 1 / Math.sqrt(i + 1), rnd() * TAU] as const);
})();

const SH_VALUES: readonly number[] = (() => {
  const rnd = seededRandom(0xc0ffee);
  return Array.from({ length: 64 }, () => rnd() * 2 - 1);
})();

/** Sample-and-hold over the fixed random values with `cells` steps per cycle. */
const heldNoise = (cells: number): Cycle =>
  Array.from({ length: N }, (_, k) => SH_VALUES[Math.floor((k * cells) / N) % SH_VALUES.length]);

/** A chord of band-limited saws at the given harmonics, brightness 0 (sines) to 1 (full saws). */
function chord(harmonics: readonly number[], brightness: number): Cycle {
  const partials: Partial[] = [];
  for (const root of harmonics) {
    for (let m = 1; m * root <= TOP; m++) {
      const amp = (1 / m) * Math.exp(-(m - 1) * (1 - brightness) * 2.5) * sigma(m * root, TOP);
      partials.push([m * root, (m % 2 ? 1 : -1) * amp]);
    }
  }
  return additive(N, partials);
}

/** Drawbars in the order they are pulled out, as harmonics of the table's cycle (16' is harmonic 1). */
const DRAWBAR_HARMONICS = [2, 1, 4, 3, 6, 8, 10, 12, 16];

/** Rademacher functions: square waves at 1, 2, 4 … cycles, the bits of a counter. */
const rademacher = (i: number): Cycle => fromPhase((t) => (Math.sin(t * 2 ** i + 1e-9) >= 0 ? 1 : -1));

const saw128 = once(() => saw(N));
const square128 = once(() => square(N));
const basicShapes = once(() => [sine(N), triangle(N), saw(N), square(N)]);
const octaveSaw = once(() =>
  additive(
    N,
    sawPartials(31).map(([h, a]) => [2 * h, a] as const),
  ),
);
const fifthSaw = once(() =>
  additive(
    N,
    sawPartials(21).map(([h, a]) => [3 * h, a] as const),
  ),
);
const majorVoicings = once(() =>
  [
    [4, 5, 6],
    [5, 6, 8],
    [6, 8, 10],
    [8, 10, 12],
  ].map((h) => chord(h, 0.2)),
);
const majorBass = once(() => chord([2], 1));
const chordProgression = once(() =>
  [
    [4, 5, 6],
    [10, 12, 15],
    [6, 8, 9],
    [4, 5, 6, 7],
    [5, 6, 7],
    [4, 5, 6],
  ].map((h) => chord(h, 0.45)),
);
/** Chip-style arpeggios: 25% pulses up a major chord, 4-bit triangles up a minor one. */
const majorArp = once(() => [4, 5, 6, 8].map((h) => fromIndex((k) => (((k * h) % N) / N < 0.25 ? 1 : -1))));
const minorArp = once(() =>
  [10, 12, 15, 20].map((h) => fromPhase((t) => quantize((2 / Math.PI) * Math.asin(Math.sin(h * t)), 16))),
);
const quantizedSine = (levels: number): Cycle => sine(N).map((v) => quantize(v, levels));
const CRUSH_SETTINGS = 12;
const crushedSaw = (i: number): Cycle => {
  const source = saw128();
  const hold = 1 + i;
  const levels = Math.round(256 * (4 / 256) ** (i / (CRUSH_SETTINGS - 1)));
  return source.map((_, k) => quantize(source[Math.floor(k / hold) * hold], levels));
};
const heldNoiseSteps = once(() => [4, 8, 16, 32, 64].map(heldNoise));

const SWEEPS: readonly (readonly [name: string, sweep: Sweep])[] = [
  ['BASIC', (p) => through(basicShapes(), p)],
  ['PWM', (p) => pulse(N, 0.5 - 0.46 * p)],
  ['FM', (p) => fromPhase((t) => Math.sin(t + 6 * p * Math.sin(t)))],
  [
    'QUANTIZE',
    (p) => {
      const levels = expSweep(128, 2, p);
      const lo = Math.max(2, Math.floor(levels));
      return mix(quantizedSine(lo), quantizedSine(lo + 1), clamp(levels - lo, 0, 1));
    },
  ],
  // The root as two cycles and its fifth as three, so both fit one table cycle.
  [
    'SAW 5TH',
    (p) =>
      sum(
        octaveSaw(),
        fifthSaw().map((v) => v * p),
      ),
  ],
  [
    'BEAT SAW',
    (p) =>
      sum(
        saw128(),
        saw128().map((_, k, c) => readWrapped(c, k + p * N)),
      ),
  ],
  // A second square drifting against the first; stops short of cancelling it.
  [
    'BEAT PULSE',
    (p) =>
      sum(
        square128(),
        square128().map((_, k, c) => readWrapped(c, k + p * N * 0.4)),
      ),
  ],
  [
    'FEEDBACK',
    (p) => {
      const beta = 1.5 * p;
      let y1 = 0;
      let y2 = 0;
      const out: number[] = [];
      // Feeding back the mean of the last two outputs keeps the loop from
      // flipping between two states; a few cycles first let it settle.
      for (let k = 0; k < 4 * N; k++) {
        const y = Math.sin(phaseOf(k) + (beta * (y1 + y2)) / 2);
        y2 = y1;
        y1 = y;
        if (k >= 3 * N) out.push(y);
      }
      return out;
    },
  ],
  ['FOLDING', (p) => fromPhase((t) => Math.sin((Math.PI / 2) * (1 + 5 * p) * Math.sin(t)))],
  ['FILTER', (p) => filteredSaw(lowpass4(expSweep(1.2, 60, p)))],
  ['DIST FILTER', (p) => filteredSaw(lowpass4(expSweep(1.5, 30, p))).map((v) => Math.tanh((1 + 7 * p) * 1.6 * v))],
  ['ACID', (p) => filteredSaw(resonantLowpass(expSweep(1.5, 45, p), 4, 2))],
  ['EVIL FILTER', (p) => filteredSaw(resonantLowpass(expSweep(2, 50, p), 2.5, 4), true)],
  // A major triad climbing through its inversions over a bass that fades in.
  [
    'MAJOR',
    (p) =>
      sum(
        through(majorVoicings(), p),
        majorBass().map((v) => v * 0.25 * p),
      ),
  ],
  // Major, minor, suspended, seventh, diminished, and home again.
  ['CHORDS', (p) => through(chordProgression(), p)],
  [
    'ORGAN',
    (p) =>
      additive(
        N,
        DRAWBAR_HARMONICS.map((h, i) => [h, clamp(1 + p * DRAWBAR_HARMONICS.length - i, 0, 1) * (i < 2 ? 1 : 0.7)] as const),
      ),
  ],
  [
    'BIT HARM',
    (p) => {
      const bits = Array.from({ length: 7 }, (_, i) => rademacher(i).map((v) => (v * clamp(1 + p * 6 - i, 0, 1)) / 2 ** i));
      return removeDc(
        sum(
          sine(N).map((v) => v * (1 - p)),
          ...bits.map((b) => b.map((v) => v * p)),
        ),
      );
    },
  ],
  ['METALIC', (p) => fromPhase((t) => Math.sin(2 * t + 3.2 * p * Math.sin(7 * t)) * (1 - 0.4 * p + 0.4 * p * Math.cos(5 * t)))],
  ['AI', (p) => talk(110, vowelFormants(lerpVowel(VOWELS.A, VOWELS.I, p), 8))],
  [
    'TORNWICK',
    (p) => {
      const path = [VOWELS.O, VOWELS.A, VOWELS.E, VOWELS.I];
      const x = p * (path.length - 1);
      const i = Math.min(Math.floor(x), path.length - 2);
      return talk(130, vowelFormants(lerpVowel(path[i], path[i + 1], x - i), 10), 0.7);
    },
  ],
  [
    'JAW HARP',
    (p) => {
      const buzz = pulsePartials(0.12, TOP);
      const peak = expSweep(3, 16, p);
      return additive(
        N,
        buzz.map(([h, a, ph]) => [h, a * (0.25 + resonance(h, peak, 9).gain), ph] as const),
      );
    },
  ],
  [
    'DIDGERIDOO',
    (p) => {
      const wobble = 0.5 - 0.5 * Math.cos(TAU * p * 1.5);
      return talk(
        70,
        [
          { freq: 400 + 500 * wobble, q: 5, gain: 1 },
          { freq: 1500 + 700 * wobble, q: 6, gain: 0.5 },
        ],
        0.6,
      );
    },
  ],
  [
    'THROAT',
    (p) =>
      talk(
        90,
        [
          { freq: 350, q: 4, gain: 0.5 },
          { freq: 90 * expSweep(6, 14, p), q: 12, gain: 1 },
        ],
        0.8,
      ),
  ],
  [
    'ROBO',
    (p) =>
      normalize(talk(120, vowelFormants(lerpVowel(VOWELS.O, VOWELS.E, p), 12), 0.3)).map((v) =>
        quantize(v, 24 - Math.round(14 * p)),
      ),
  ],
  ['GAME ARP1', (p) => stepsWithFades(majorArp(), p, 0.5)],
  ['GAME ARP2', (p) => stepsWithFades(minorArp(), p, 0.5)],
  [
    'CRUSH',
    (p) => {
      // Fewer bits and a lower rate together, fading between whole settings.
      const x = p * (CRUSH_SETTINGS - 1);
      const i = Math.min(Math.floor(x), CRUSH_SETTINGS - 2);
      return mix(crushedSaw(i), crushedSaw(i + 1), x - i);
    },
  ],
  // The same noise heard through an opening window: two harmonics at first, all of them at the end.
  [
    'NOISE ZOOM',
    (p) => {
      const open = expSweep(2, TOP + 1, p);
      return additive(
        N,
        NOISE_SPECTRUM.map(([h, a, ph]) => [h, a * clamp(open - h + 1, 0, 1), ph] as const),
      );
    },
  ],
  ['NOISE SH', (p) => through(heldNoiseSteps(), p)],
  ['NOISE MIX', (p) => mix(sine(N), noiseCycle(0xbadcafe), p ** 1.5)],
];

const toSteps = (cycle: Cycle): number[] => normalize(cycle).map((v) => clamp(roundHalfAway(127 * v), -127, 127));

export function generateMorphSteps(): number[][][] {
  return SWEEPS.map(([, sweep]) => Array.from({ length: MORPH_FRAMES }, (_, f) => toSteps(sweep(f / (MORPH_FRAMES - 1)))));
}
