// The RGB565 colours the mirror drawings share.

export const MIRROR_PALETTE = Object.freeze({
  /** Cleared background; also drawn to erase. */
  BLACK: 0,
  /** Foreground curves and traces; as a scope colour it asks for a rainbow colour. */
  WHITE: 65535,
  /** Meter boxes, the darker end of grid and morph-layer shading, the MORPH bar. */
  GREY_DARKEST: 8452,
  /** LFO frames, meter box edges, lighter shading, HARDSYNC ticks, flat and static curves. */
  GREY_DARK: 16904,
  /** Base-level mark of the matrix meters, empty part of the HARDSYNC bar, MORPH setting mark. */
  GREY: 25356,
  /** HARDSYNC cycle and the filled part of its bar. */
  GREY_LIGHT: 42260,
  /** Only mixed with BLUE, into the meters' level mark. */
  RED: 63488,
  /** Only mixed with RED, into the meters' level mark. */
  BLUE: 511,
  /** LFO1 trace, the ADSR attack dot. */
  DARK_RED: 30720,
  /** ADSR decay dot; the FILTER card's static curve and cutoff dot. */
  OLIVE: 33664,
  /** LFO2 trace, the ADSR sustain dot. */
  GREEN: 800,
  /** ADSR release dot, the filter's ADSR-mix marker. */
  NAVY: 239,
});

const rainbowEntry = (t: number): number => {
  let r: number;
  let g: number;
  let b: number;
  if (t < 32) [r, g, b] = [31, 2 * t, 0];
  else if (t < 48) [r, g, b] = [95 - 2 * t, 63, 0];
  else if (t < 64) [r, g, b] = [0, 63, 2 * (t - 48)];
  else if (t < 96) [r, g, b] = [0, 191 - 2 * t, 31];
  else [r, g, b] = [2 * (t - 96), 0, 31];
  return r * 2048 + g * 32 + b;
};

/** 112 hues from red through yellow, green, cyan and blue to magenta; never white. */
export const RAINBOW_565: readonly number[] = Object.freeze(Array.from({ length: 112 }, (_, t) => rainbowEntry(t)));
