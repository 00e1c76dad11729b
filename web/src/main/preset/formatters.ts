// Value texts of the sound parameters. Every function takes a stored byte
// value (normally 0-127) and returns the text the editor shows for it.

/** Nearest integer, halves rounded up (towards +infinity, also below zero). */
export function roundHalfUp(x: number): number {
  return Math.floor(x + 0.5);
}

/** The nearest number with `decimals` decimals (halves up), written with exactly that many. */
export function withDecimals(x: number, decimals: number): string {
  const scale = 10 ** decimals;
  const rounded = Math.floor(x * scale + 0.5) / scale;
  // toFixed of a value already on the grid only chooses the digits; "+ 0" turns -0 into 0.
  return (rounded + 0).toFixed(decimals);
}

/** A number with a leading "+" above zero; zero has no sign, negatives keep their hyphen-minus. */
function withSign(n: number): string {
  return n > 0 ? `+${n}` : String(n);
}

export function expCurve5(x: number): number {
  return clamp01((Math.exp(5 * x) - 1) / (Math.exp(5) - 1));
}

export function expCurve4(x: number): number {
  return clamp01((Math.exp(4 * x) - 1) / (Math.exp(4) - 1));
}

function clamp01(x: number): number {
  return Math.min(1, Math.max(0, x));
}

/** The free LFO rate in Hz: 0.02 Hz at 0, 15 Hz at 127. */
export function lfoRateHz(value: number): number {
  const t = value / 127;
  const s = t * t * (3 - 2 * t);
  return 0.02 + 14.98 * t ** 5 * 0.7 + s * (15 - 0.02) * 0.3;
}

export type Formatter = (value: number) => string;

export const fmtPercent: Formatter = (v) => `${roundHalfUp((v / 127) * 100)}%`;

export const fmtRaw: Formatter = (v) => String(v);

/** Envelope time over 0 … `seconds`: milliseconds below one second, else seconds with 2 decimals. */
export function fmtEnvTime(seconds: number): Formatter {
  return (v) => {
    const n = seconds * expCurve4(v / 127);
    return n < 1 ? `${roundHalfUp(n * 1000)}ms` : `${withDecimals(n, 2)}s`;
  };
}

export const fmtLfoRate: Formatter = (v) => {
  const r = lfoRateHz(v);
  const decimals = r < 1 ? 3 : r < 10 ? 2 : 1;
  return `${withDecimals(r, decimals)}Hz`;
};

export const fmtLfoTempo: Formatter = (v) => {
  const t = lfoRateHz(v) * 60;
  const text = t < 10 ? withDecimals(t, 2) : t < 100 ? withDecimals(t, 1) : String(roundHalfUp(t));
  return `♩=${text}`;
};

export const fmtSemitones: Formatter = (v) => `${withSign(v - 24)}st`;

export const fmtCents: Formatter = (v) => `${withSign(v - 50)}ct`;

export const fmtOffset63: Formatter = (v) => withSign(v - 63);

/** Signed percentage around 63; the two halves have different lengths so both ends read 100%. */
export const fmtBipolarPercent: Formatter = (v) => {
  const d = v < 63 ? 63 : 64;
  return `${withSign(roundHalfUp(((v - 63) / d) * 100))}%`;
};

export const fmtSyncRatio: Formatter = (v) => `x${withDecimals(1 + (3 * v) / 127, 2)}`;

export const fmtMorphFrame: Formatter = (v) => withDecimals(1 + (63 * v) / 127, 1);

export const fmtResonance: Formatter = (v) => withDecimals(1 + 9 * expCurve5(v / 127), 1);

export const fmtDrive: Formatter = (v) => `x${withDecimals(1 + (9 * v) / 127, 1)}`;

export const fmtDelayTime: Formatter = (v) => `${roundHalfUp((0.01 + (0.99 * v) / 127) * 1000)}ms`;

export const fmtDelayModRate: Formatter = (v) => `${withDecimals(0.2 + 19.8 * (v / 127) ** 2, 2)}Hz`;

export const fmtEnvSens: Formatter = (v) => withDecimals(0.1 + (0.9 * v) / 127, 2);

export const fmtMidiSens: Formatter = (v) => withDecimals(0.01 + (0.99 * v) / 127, 2);

export const fmtEnvAttack: Formatter = (v) => `${withDecimals(0.1 + (99.9 * v) / 127, 1)}ms`;

export const fmtEnvRelease: Formatter = (v) => `${roundHalfUp(10 + (990 * v) / 127)}ms`;
