// The MORPH matrix monitor: the frames of OSC A's morph table stacked as
// layers, the frame at the modulated position in white, and a position bar.

import type { TelemetryFrame } from '../main/records';
import { clamp, modSum } from './modulation';
import { imageByte, type MonitorImage } from './monitorInputs';
import { mix565 } from '../main/oledColor';
import type { OledFrame } from './oledFrame';
import { MIRROR_PALETTE as P } from './palette';
import { morphTableFor } from './waveTables';

export const MORPH_BASE = 74;

/** The frame drawn for every layer of a wave that has no morph table. */
const FLAT_FRAME: Readonly<Int8Array> = new Int8Array(128);

/** The morph position 0-63: the setting plus the modulation. */
export function morphPosition(image: MonitorImage, tel: TelemetryFrame): number {
  return clamp(63 * (modSum(image, MORPH_BASE, tel) + imageByte(image, 6) / 127), 0, 63);
}

export function drawMorphMonitor(frame: OledFrame, image: MonitorImage | null, tel: TelemetryFrame): void {
  frame.clear();
  if (!image) return;
  const mb = imageByte(image, 6);
  const pos = morphPosition(image, tel);
  const steps = morphTableFor(imageByte(image, 2))?.steps;
  const frameAt = (f: number): ArrayLike<number> => steps?.[f] ?? FLAT_FRAME;

  for (let f = 63; f >= 3; f -= 4) {
    const layer = frameAt(f);
    const colour = mix565(P.GREY_DARK, P.GREY_DARKEST, f / 63);
    const y = (x: number): number => (layer[x] / 127 + 1) * 5.5 + 68 - f / 2;
    for (let x = 0; x < 127; x++) frame.writeLineOnePixelWidthFast(x, y(x), y(x + 1), colour);
  }

  const whole = Math.trunc(pos);
  const i = whole % 64;
  const j = (i + 1) % 64;
  const p = pos - whole;
  const from = frameAt(i);
  const to = frameAt(j);
  const y = (x: number): number => ((from[x] / 127) * (1 - p) + (to[x] / 127) * p + 1) * 5.5 + 69 - pos / 2;
  for (let x = 0; x < 127; x++) frame.drawLine(x, y(x), x + 1, y(x + 1), P.WHITE);

  frame.fillRect(0, 83, 128, 2, P.GREY_DARKEST);
  frame.fillRect(Math.max(0, mb - 1), 83, 2, 2, P.GREY);
  frame.fillRect(Math.max(0, Math.trunc(2 * pos) - 1), 83, 2, 2, P.WHITE);
}
