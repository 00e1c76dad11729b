// What the scope keeps between frames, for the life of the page. A mode's
// state moves on only while that mode is drawn; nothing here is ever reset.

export const STRIPE_ROWS = 16;

export const scopeState = {
  circlePhase: 0,
  cubeAngle: 60,
  lissajousOffset: 0,
  /** 16 rows of 128 offsets; row `stripeRow` is written next. */
  stripeRing: Array.from({ length: STRIPE_ROWS }, () => new Int8Array(128)),
  stripeRow: 0,
  randomMode: 0,
  randomFrames: 0,
  /** 11 × 22 noise levels, built at the first MOZAIC frame. */
  mozaicNoise: null as Float32Array[] | null,
  /** Uniform numbers in 0..1 for the rainbow colour and RANDOM's pick; tests put their own. */
  random: (): number => Math.random(),
};
