// The built-in wave pictures travel in the bundle as one deflated, base64
// text. Each value is stored as its difference from a guess made of values
// already known (the previous element of a cycle; for a morph frame, the
// previous frame plus the slope along the frame), which deflate packs far
// better than the values themselves.

import { deflateSync, inflateSync } from 'fflate';

const BASIC_COUNT = 20;
export const BASIC_LENGTH = 256;
const MORPH_COUNT = 30;
export const MORPH_FRAMES = 64;
export const MORPH_LENGTH = 128;
const SAMPLE_COUNT = 30;
export const OUTLINE_COLUMNS = 128;

/** Basic cycles are stored as whole ten-thousandths. */
const BASIC_SCALE = 10000;

const RAW_SIZE =
  BASIC_COUNT * BASIC_LENGTH * 2 + MORPH_COUNT * MORPH_FRAMES * MORPH_LENGTH + SAMPLE_COUNT * (4 + 2 * OUTLINE_COLUMNS);

/** The tables as the generator makes them. */
export interface WaveDataSource {
  basic: readonly (readonly number[])[];
  morph: readonly (readonly (readonly number[])[])[];
  samples: readonly { length: number; pos: readonly number[]; neg: readonly number[] }[];
}

/** The tables as the page holds them. */
export interface UnpackedWaveData {
  basic: number[][];
  morph: Int8Array[][];
  samples: { length: number; pos: Uint8Array; neg: Int8Array }[];
}

/** Guess for element k of frame f from the elements before it and the frame before. */
function morphGuess(frames: ArrayLike<ArrayLike<number>>, f: number, k: number): number {
  if (f > 0 && k > 0) return frames[f - 1][k] + frames[f][k - 1] - frames[f - 1][k - 1];
  if (f > 0) return frames[f - 1][k];
  return k > 0 ? frames[f][k - 1] : 0;
}

export function packWaveData(source: WaveDataSource): string {
  const raw = new Uint8Array(RAW_SIZE);
  const view = new DataView(raw.buffer);
  let at = 0;
  const byte = (v: number): void => {
    raw[at++] = v & 255;
  };

  for (const cycle of source.basic) {
    let prev = 0;
    for (const v of cycle) {
      const n = Math.round(v * BASIC_SCALE);
      view.setInt16(at, n - prev, true);
      at += 2;
      prev = n;
    }
  }
  for (const frames of source.morph) {
    frames.forEach((frame, f) => frame.forEach((v, k) => byte(v - morphGuess(frames, f, k))));
  }
  for (const s of source.samples) {
    view.setUint32(at, s.length, true);
    at += 4;
  }
  for (const s of source.samples) s.pos.forEach((v, m) => byte(v - (m > 0 ? s.pos[m - 1] : 0)));
  for (const s of source.samples) s.neg.forEach((v, m) => byte(v - (m > 0 ? s.neg[m - 1] : 0)));
  if (at !== RAW_SIZE) throw new Error(`wave data has ${at} bytes, expected ${RAW_SIZE}`);

  const packed = deflateSync(raw, { level: 9, mem: 12 });
  let text = '';
  for (let i = 0; i < packed.length; i += 0x8000) text += String.fromCharCode(...packed.subarray(i, i + 0x8000));
  return btoa(text);
}

export function unpackWaveData(packed: string): UnpackedWaveData {
  const text = atob(packed);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  const raw = inflateSync(bytes, { out: new Uint8Array(RAW_SIZE) });
  const view = new DataView(raw.buffer, raw.byteOffset, raw.byteLength);
  let at = 0;

  const basic = Array.from({ length: BASIC_COUNT }, () => {
    let n = 0;
    return Array.from({ length: BASIC_LENGTH }, () => {
      n += view.getInt16(at, true);
      at += 2;
      return n / BASIC_SCALE;
    });
  });

  const morphBytes = new Int8Array(MORPH_COUNT * MORPH_FRAMES * MORPH_LENGTH);
  const morph = Array.from({ length: MORPH_COUNT }, (_, t) =>
    Array.from({ length: MORPH_FRAMES }, (_, f) => {
      const start = (t * MORPH_FRAMES + f) * MORPH_LENGTH;
      return morphBytes.subarray(start, start + MORPH_LENGTH);
    }),
  );
  // The same guess as morphGuess, on the flat array; an Int8Array wraps each
  // sum back into −128..127, which undoes the byte wrap of the difference.
  const m = morphBytes;
  const L = MORPH_LENGTH;
  for (let i = 0; i < m.length; i++) {
    const first = i % (MORPH_FRAMES * L) < L;
    const k = i % L;
    const guess = first ? (k > 0 ? m[i - 1] : 0) : k > 0 ? m[i - L] + m[i - 1] - m[i - L - 1] : m[i - L];
    m[i] = guess + raw[at++];
  }

  const lengths = Array.from({ length: SAMPLE_COUNT }, () => {
    const v = view.getUint32(at, true);
    at += 4;
    return v;
  });
  const readOutline = <T extends Uint8Array | Int8Array>(out: T): T => {
    for (let m = 0; m < OUTLINE_COLUMNS; m++) out[m] = (m > 0 ? out[m - 1] : 0) + raw[at++];
    return out;
  };
  const pos = lengths.map(() => readOutline(new Uint8Array(OUTLINE_COLUMNS)));
  const neg = lengths.map(() => readOutline(new Int8Array(OUTLINE_COLUMNS)));
  if (at !== RAW_SIZE) throw new Error(`wave data read ${at} bytes, expected ${RAW_SIZE}`);

  return { basic, morph, samples: lengths.map((length, i) => ({ length, pos: pos[i], neg: neg[i] })) };
}
