// Building blocks for making the built-in wave pictures: additive single
// cycles, band-limited classic shapes, resonances and formants, and a seeded
// random source so that every run makes the same numbers.

export const TAU = 2 * Math.PI;

/** One cycle as plain numbers, element k at phase k / length. */
export type Cycle = number[];

/** A harmonic: number, amplitude, phase in radians (sine phase). */
export type Partial = readonly [harmonic: number, amplitude: number, phase?: number];

export function additive(length: number, partials: readonly Partial[]): Cycle {
  const out = new Array<number>(length).fill(0);
  for (const [h, amp, phase = 0] of partials) {
    if (amp === 0) continue;
    for (let k = 0; k < length; k++) out[k] += amp * Math.sin((TAU * h * k) / length + phase);
  }
  return out;
}

/** The cycle scaled so that its largest magnitude is 1 (a silent cycle stays silent). */
export function normalize(cycle: readonly number[]): Cycle {
  const peak = cycle.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
  return peak === 0 ? [...cycle] : cycle.map((v) => v / peak);
}

export function removeDc(cycle: readonly number[]): Cycle {
  const mean = cycle.reduce((s, v) => s + v, 0) / cycle.length;
  return cycle.map((v) => v - mean);
}

export function mix(a: readonly number[], b: readonly number[], f: number): Cycle {
  return a.map((v, k) => v * (1 - f) + b[k] * f);
}

export function sum(...cycles: (readonly number[])[]): Cycle {
  return cycles[0].map((_, k) => cycles.reduce((s, c) => s + c[k], 0));
}

export function clamp(v: number, lo: number, hi: number): number {
  return Math.min(hi, Math.max(lo, v));
}

/** Half-way cases away from zero, so a cycle and its negative round alike. */
export function roundHalfAway(v: number): number {
  return Math.sign(v) * Math.round(Math.abs(v)) + 0;
}

/** Lanczos factor that tames the ripple of a truncated series. */
export function sigma(h: number, top: number): number {
  const x = (Math.PI * h) / (top + 1);
  return Math.sin(x) / x;
}

/** Highest harmonic a cycle of this length can hold. */
const topHarmonic = (length: number): number => length / 2 - 1;

/** Harmonic amplitudes of the classic shapes; `smooth` applies the Lanczos factor. */
export function sawPartials(top: number, smooth = true): Partial[] {
  return Array.from({ length: top }, (_, i) => {
    const h = i + 1;
    return [h, ((h % 2 ? 1 : -1) / h) * (smooth ? sigma(h, top) : 1)] as const;
  });
}

export function squarePartials(top: number, smooth = true): Partial[] {
  const out: Partial[] = [];
  for (let h = 1; h <= top; h += 2) out.push([h, (1 / h) * (smooth ? sigma(h, top) : 1)]);
  return out;
}

export function trianglePartials(top: number): Partial[] {
  const out: Partial[] = [];
  for (let h = 1; h <= top; h += 2) out.push([h, (h % 4 === 1 ? 1 : -1) / (h * h)]);
  return out;
}

/** Pulse that is high for the first `width` of the cycle, without its DC. */
export function pulsePartials(width: number, top: number): Partial[] {
  return Array.from({ length: top }, (_, i) => {
    const h = i + 1;
    // A pulse centred at πw: cosine terms shifted by half the width.
    const amp = (Math.sin(Math.PI * h * width) / h) * sigma(h, top);
    return [h, amp, Math.PI / 2 - Math.PI * h * width] as const;
  });
}

export const saw = (length: number, top = topHarmonic(length)): Cycle => additive(length, sawPartials(top));
export const square = (length: number, top = topHarmonic(length)): Cycle => additive(length, squarePartials(top));
export const triangle = (length: number, top = topHarmonic(length)): Cycle => additive(length, trianglePartials(top));
export const sine = (length: number, harmonic = 1): Cycle => additive(length, [[harmonic, 1]]);
export const pulse = (length: number, width: number, top = topHarmonic(length)): Cycle =>
  additive(length, pulsePartials(width, top));

/** Response of a two-pole resonance at frequency f: magnitude and phase. */
export function resonance(f: number, centre: number, q: number): { gain: number; phase: number } {
  const x = f / centre;
  const re = 1 - x * x;
  const im = x / q;
  const mag2 = re * re + im * im;
  return { gain: 1 / Math.sqrt(mag2), phase: -Math.atan2(im, re) };
}

export interface Formant {
  readonly freq: number;
  readonly q: number;
  readonly gain: number;
}

/** Vowel-like cycle: a glottal buzz at f0 whose harmonics are shaped by formants. */
export function voiced(length: number, f0: number, formants: readonly Formant[], tilt = 1): Cycle {
  const top = topHarmonic(length);
  const partials: Partial[] = [];
  for (let h = 1; h <= top; h++) {
    const f = h * f0;
    let re = 0;
    let im = 0;
    for (const fm of formants) {
      const r = resonance(f, fm.freq, fm.q);
      re += fm.gain * r.gain * Math.cos(r.phase);
      im += fm.gain * r.gain * Math.sin(r.phase);
    }
    const amp = Math.hypot(re, im) / h ** tilt;
    partials.push([h, amp * sigma(h, top), Math.atan2(im, re)]);
  }
  return additive(length, partials);
}

/** Formants of a few vowels: [F1, F2, F3] in hertz. */
export const VOWELS = {
  A: [730, 1090, 2440],
  E: [530, 1840, 2480],
  I: [270, 2290, 3010],
  O: [570, 840, 2410],
  U: [300, 870, 2240],
} as const satisfies Record<string, readonly [number, number, number]>;

export function vowelFormants(f: readonly number[], q = 8): Formant[] {
  return f.map((freq, i) => ({ freq, q, gain: [1, 0.6, 0.35][i] ?? 0.3 }));
}

export function lerpVowel(a: readonly number[], b: readonly number[], t: number): number[] {
  return a.map((v, i) => v + (b[i] - v) * t);
}

/** Deterministic uniform numbers in [0, 1). */
export function seededRandom(seed: number): () => number {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** Rounds a value to the nearest of `levels` evenly spaced steps across −1..+1. */
export function quantize(v: number, levels: number): number {
  const steps = levels - 1;
  return (Math.round(((clamp(v, -1, 1) + 1) / 2) * steps) / steps) * 2 - 1;
}

/** Reads a cycle at a fractional position, wrapping, with linear interpolation. */
export function readWrapped(cycle: readonly number[], position: number): number {
  const n = cycle.length;
  const p = ((position % n) + n) % n;
  const i = Math.floor(p);
  const frac = p - i;
  return cycle[i] * (1 - frac) + cycle[(i + 1) % n] * frac;
}
