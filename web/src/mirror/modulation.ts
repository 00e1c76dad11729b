// The modulation sum of one matrix destination, shared by the matrix monitors,
// the filter monitor and the live oscillator display.

import type { TelemetryFrame } from '../main/records';
import { bipolarByte, imageByte, modSources, type MonitorImage } from './monitorInputs';

/** 63 is no modulation; 0 is −1 and 127 is +1. */
export function bipolarAmount(v: number): number {
  return v === 63 ? 0 : (v / 127 - 0.5) * 2;
}

const E5 = Math.exp(5) - 1;

/** The response of an LFO amount on a non-volume destination. */
export function curveAmount(x: number): number {
  const y = (Math.exp(5 * x) - 1) / E5;
  return y >= 1 ? 1 : y > 0 ? y : 0;
}

export function clamp(v: number, lo: number, hi: number): number {
  return v < lo ? lo : v > hi ? hi : v;
}

/** The summed modulation of the destination whose four amount bytes start at b. */
export function modSum(image: MonitorImage, b: number, tel: TelemetryFrame): number {
  const s = modSources(tel);
  return (
    s.adsr * bipolarAmount(bipolarByte(image, b)) +
    ((s.lfo1 * imageByte(image, b + 1)) / 127) * 0.5 +
    ((s.lfo2 * imageByte(image, b + 2)) / 127) * 0.5 +
    s.env * bipolarAmount(bipolarByte(image, b + 3))
  );
}
