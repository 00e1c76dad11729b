// The HARDSYNC matrix monitor: OSC A's cycle squeezed by the modulated sync
// ratio, over a bar that shows the setting and the live ratio.

import type { TelemetryFrame } from '../main/records';
import { clamp, modSum } from './modulation';
import { imageByte, type MonitorImage } from './monitorInputs';
import type { OledFrame } from './oledFrame';
import { MIRROR_PALETTE as P } from './palette';
import { BASIC_WAVES } from './waveTables';

export const HARDSYNC_BASE = 70;

/** The cycle drawn for a wave that has no basic cycle. */
const FLAT_CYCLE: readonly number[] = Object.freeze(new Array<number>(256).fill(0));

/** The sync ratio 1-4: the setting plus the modulation, as the pedal applies it. */
export function hardsyncRatio(image: MonitorImage, tel: TelemetryFrame): number {
  return 1 + clamp(3 * (modSum(image, HARDSYNC_BASE, tel) + imageByte(image, 5) / 127), 0, 3);
}

export function drawHardsyncMonitor(frame: OledFrame, image: MonitorImage | null, tel: TelemetryFrame): void {
  frame.clear();
  if (!image) return;
  const hs = imageByte(image, 5);
  const ratio = hardsyncRatio(image, tel);
  const cycle = BASIC_WAVES[imageByte(image, 2)] ?? FLAT_CYCLE;
  const y = (m: number): number => (cycle[Math.trunc(m * 2 * ratio) % 256] + 1) * 16.5;
  for (let m = 0; m < 127; m++) frame.drawLine(m, y(m) + 39, m + 1, y(m + 1) + 39, P.GREY_LIGHT);

  const filled = 32 + (95 * hs) / 127;
  for (let x = 0; x < 128; x++) frame.drawFastVLine(x, 78, 3, P.GREY);
  for (let x = 0; x < Math.trunc(filled); x++) frame.drawFastVLine(x, 78, 3, P.GREY_LIGHT);
  for (let m = 4; m <= 15; m++) frame.drawFastVLine(8 * m, 78, 3, P.GREY_DARK);
  for (const x of [0, 32, 64, 96, 127]) frame.drawFastVLine(x, 77, 5, filled > x ? P.GREY_LIGHT : P.GREY);
  frame.drawFastVLine(Math.trunc((ratio / 4) * 127), 77, 5, P.WHITE);
}
