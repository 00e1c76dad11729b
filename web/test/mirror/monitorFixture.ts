import type { TelemetryFrame } from '../../src/main/records';
import type { OledFrame } from '../../src/mirror/oledFrame';

export type Point = [number, number];

/** A telemetry frame with every source at rest, changed by `over`. */
export function tel(over: Partial<TelemetryFrame> = {}): TelemetryFrame {
  return { lfo1: 0, lfo2: 0, adsr: 0, env: 0, lfo1_phase: 0, lfo2_phase: 0, ...over };
}

/** A 256-byte image with every modulation amount neutral, changed by `bytes`. */
export function image(bytes: Record<number, number> = {}): number[] {
  const out = new Array<number>(256).fill(0);
  for (let b = 54; b <= 81; b += 4) {
    out[b] = 63;
    out[b + 3] = 63;
  }
  out[19] = 63;
  for (const [i, v] of Object.entries(bytes)) out[Number(i)] = v;
  return out;
}

/** The pixels of one colour as [x, y], row by row. */
export function pixelsOf(frame: OledFrame, colour: number): Point[] {
  const out: Point[] = [];
  frame.fb.forEach((v, i) => {
    if (v === colour) out.push([i % 128, Math.floor(i / 128)]);
  });
  return out;
}

/** The rows of column x that hold the colour. */
export function rowsAt(frame: OledFrame, x: number, colour: number): number[] {
  const out: number[] = [];
  for (let y = 0; y < 128; y++) if (frame.bufRead(y, x) === colour) out.push(y);
  return out;
}

export const span = (from: number, to: number): number[] => Array.from({ length: to - from + 1 }, (_, i) => from + i);
export const rowPoints = (y: number, from: number, to: number): Point[] => span(from, to).map((x) => [x, y]);
export const isBlank = (frame: OledFrame): boolean => frame.fb.every((v) => v === 0);
