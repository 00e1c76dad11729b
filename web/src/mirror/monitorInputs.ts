// How the monitors read their inputs: the preset's bytes and the telemetry
// values. A damaged buffer or frame must draw something sensible, never throw
// or send a drawing loop across millions of pixels.

import type { TelemetryFrame } from '../main/records';

/** The bytes a monitor reads; the editor's buffer itself, not a copy. */
export type MonitorImage = ArrayLike<number>;

/** Byte i of the image as a whole number 0-255; `missing` where the image has none. */
export function imageByte(image: MonitorImage, i: number, missing = 0): number {
  const v = image[i];
  if (typeof v !== 'number' || Number.isNaN(v)) return missing;
  return Math.min(255, Math.max(0, Math.trunc(v)));
}

/** The bipolar bytes (ADSR mix, matrix ADSR and ENV amounts) count as neutral 63 when missing. */
export function bipolarByte(image: MonitorImage, i: number): number {
  return imageByte(image, i, 63);
}

/** One telemetry value; anything that is not a finite number reads as 0. */
export function telValue(v: unknown): number {
  return typeof v === 'number' && Number.isFinite(v) ? v : 0;
}

/** The four modulation sources of a frame, each scaled to its full range. */
export interface ModSources {
  adsr: number;
  lfo1: number;
  lfo2: number;
  env: number;
}

export function modSources(tel: TelemetryFrame): ModSources {
  return {
    adsr: telValue(tel.adsr) / 255,
    lfo1: telValue(tel.lfo1) / 127,
    lfo2: telValue(tel.lfo2) / 127,
    env: telValue(tel.env) / 127,
  };
}
