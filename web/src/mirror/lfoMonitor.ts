// The two LFO monitors: a fixed shape scrolling with the pedal's phase, or the
// recent values for the random waves. LFO1 is drawn in columns 0-63 and LFO2
// in columns 64-127 of one frame, which both LFO canvases show.

import type { TelemetryFrame } from '../main/records';
import { imageByte, telValue, type MonitorImage } from './monitorInputs';
import type { OledFrame } from './oledFrame';
import { MIRROR_PALETTE as P } from './palette';

const N = 128;
const shape = (f: (k: number) => number): Float32Array => Float32Array.from({ length: N }, (_, k) => f(k));

/** One cycle of each of the first five LFO waves; S&H and RANDOM have none. */
export const LFO_SHAPES: readonly Float32Array[] = Object.freeze([
  shape((k) => Math.sin((2 * Math.PI * (k + 1)) / N)),
  shape((k) => -1 + (k + 1) / 64),
  shape((k) => 1 - k / 64),
  shape((k) => (k <= 63 ? -1 + (k + 1) / 32 : 1 - (k - 63) / 32)),
  shape((k) => (k < 64 ? -1 : 1)),
]);

export interface LfoMonitorState {
  /** Recent lfo1 / 127, oldest first. */
  readonly lfo1History: Float32Array;
  /** Recent lfo2 / 127, oldest first. */
  readonly lfo2History: Float32Array;
}

export const lfoMonitorState: LfoMonitorState = {
  lfo1History: new Float32Array(N),
  lfo2History: new Float32Array(N),
};

export function lfoShapeFor(wave: number, history: Float32Array): Float32Array {
  return LFO_SHAPES[wave] ?? history;
}

/** Shifts four entries out and puts the new value four times; true when that changed the history. */
function push(history: Float32Array, value: number): boolean {
  const v = Math.fround(value);
  let changed = false;
  for (let i = 0; i < N && !changed; i++) changed = history[i] !== v;
  history.copyWithin(0, 4);
  history.fill(v, N - 4);
  return changed;
}

/** Adds one frame's values to both histories; tells which of the two changed (bit 1 LFO1, bit 2 LFO2). */
export function pushLfoValues(tel: TelemetryFrame): number {
  const one = push(lfoMonitorState.lfo1History, telValue(tel.lfo1) / 127);
  const two = push(lfoMonitorState.lfo2History, telValue(tel.lfo2) / 127);
  return (one ? 1 : 0) | (two ? 2 : 0);
}

/** Frame row of an LFO value; the frame's top and bottom rows stay free. */
function rowOf(v: number): number {
  const y = 34 + Math.trunc((1 - v) * 22);
  return y === 34 ? 35 : y === 78 ? 77 : y;
}

function drawOne(
  frame: OledFrame,
  left: number,
  count: number,
  wave: number,
  history: Float32Array,
  phase: number,
  colour: number,
): void {
  const values = lfoShapeFor(wave, history);
  const fixed = values !== history;
  const p = phase / 2;
  for (let u = 0; u < count; u++) {
    const i0 = fixed ? ((Math.trunc(u + 127 + p) % N) + N) % N : 2 * u;
    const i1 = fixed ? ((Math.trunc(u + 128 + p) % N) + N) % N : 2 * u + 2;
    frame.writeLineOnePixelWidthFast(left + u, rowOf(values[i0]), rowOf(values[i1]), colour);
  }
}

/** The LFO waves the image selects (0, a sine, without an image). */
export function lfoWaves(image: MonitorImage | null): [number, number] {
  return image ? [imageByte(image, 38), imageByte(image, 40)] : [0, 0];
}

/** Draws both LFOs from the histories as they stand. */
export function paintLfoMonitor(frame: OledFrame, image: MonitorImage | null, tel: TelemetryFrame): void {
  frame.clear();
  const [w1, w2] = lfoWaves(image);
  const { lfo1History, lfo2History } = lfoMonitorState;
  drawOne(frame, 0, 62, w1, lfo1History, telValue(tel.lfo1_phase), P.DARK_RED);
  drawOne(frame, 64, 63, w2, lfo2History, telValue(tel.lfo2_phase), P.GREEN);
  frame.drawRoundRect(0, 28, 63, 56, 3, P.GREY_DARK);
  frame.drawRoundRect(64, 28, 64, 56, 3, P.GREY_DARK);
}
