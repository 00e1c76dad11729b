// The shape of one of the preset's three envelopes (AMP, FILTER, MOD) as the
// pedal draws it: attack, decay, sustain and release with a dot at each corner.

import { imageByte, type MonitorImage } from './monitorInputs';
import type { OledFrame } from './oledFrame';
import { MIRROR_PALETTE as P } from './palette';

const TOP = 38;
const BOTTOM = 81;
const LEFT = 2;
/** Where the sustain stretch ends: after the longest attack and decay and a gap, so the longest release still fits. */
const SUSTAIN_END = LEFT + 2 * 36 + 15;

/** n: 0 AMP, 1 FILTER, 2 MOD envelope. */
export function drawAdsrShape(frame: OledFrame, image: MonitorImage | null, n: number): void {
  frame.clear();
  if (!image) return;
  const A = imageByte(image, 42 + 4 * n);
  const D = imageByte(image, 43 + 4 * n);
  const S = imageByte(image, 44 + 4 * n);
  const R = imageByte(image, 45 + 4 * n);
  const a = Math.trunc((36 * A) / 127);
  const d = Math.trunc((36 * D) / 127);
  const h = Math.trunc((43 * S) / 127);
  const r = Math.trunc((36 * R) / 127);
  const peakX = LEFT + a;
  const decayEnd = peakX + d;
  const level = BOTTOM - h;
  const W = P.WHITE;

  if (a > 2) frame.drawBezier(LEFT, BOTTOM, peakX, TOP, (4 + a) * 0.3, 47.6, W);
  else frame.drawLine(LEFT, BOTTOM, peakX, TOP, W);
  if (D > 3 && S !== 127) frame.drawBezier(peakX, TOP, decayEnd, level, peakX + d / 2, level, W);
  else frame.drawLine(peakX, TOP, decayEnd, level, W);
  frame.drawLine(decayEnd, level, SUSTAIN_END, level, W);
  if (R > 3 && S > 2) frame.drawBezier(SUSTAIN_END, level, SUSTAIN_END + r, BOTTOM, SUSTAIN_END + r / 2, BOTTOM, W);
  else frame.drawLine(SUSTAIN_END, level, SUSTAIN_END + r, BOTTOM, W);

  frame.fillCircle(peakX, TOP, 2, P.DARK_RED);
  frame.fillCircle(decayEnd, level, 2, P.OLIVE);
  frame.fillCircle(LEFT + Math.trunc((a + d + 87) / 2), level, 2, P.GREEN);
  frame.fillCircle(SUSTAIN_END + r, BOTTOM, 2, P.NAVY);
}
