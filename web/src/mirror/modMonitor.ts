// The five trace monitors of the matrix: what the four sources do to one
// destination, as a trace scrolling left and a level meter on the right.

import type { TelemetryFrame } from '../main/records';
import { bipolarAmount, clamp, curveAmount } from './modulation';
import { bipolarByte, imageByte, modSources, type MonitorImage } from './monitorInputs';
import { mix565 } from '../main/oledColor';
import type { OledFrame } from './oledFrame';
import { MIRROR_PALETTE as P } from './palette';
import { advanceTrace, drawScrollGrid, drawTrace, type ModTrace } from './modTrace';

/** The meter's level mark: red moved a fifth towards blue. */
export const LEVEL_MARK = mix565(P.RED, P.BLUE, 0.2);

export function drawModMonitor(frame: OledFrame, image: MonitorImage | null, trace: ModTrace, tel: TelemetryFrame): void {
  frame.clear();
  if (!image) return;
  const { base: b, volId } = trace.dest;
  const a0 = bipolarAmount(bipolarByte(image, b));
  const l1 = imageByte(image, b + 1) / 127;
  const l2 = imageByte(image, b + 2) / 127;
  const a3 = bipolarAmount(bipolarByte(image, b + 3));
  const isVolume = volId !== null;
  const s = modSources(tel);
  const sum = clamp(
    s.adsr * a0 + s.lfo1 * (isVolume ? l1 : curveAmount(l1)) + s.lfo2 * (isVolume ? l2 : curveAmount(l2)) + s.env * a3,
    -1,
    1,
  );

  let g: number;
  let y: number;
  if (isVolume) {
    const w = imageByte(image, volId) / 127;
    const h = clamp((sum + w) * 32, 0, 32);
    g = Math.trunc(70 - 32 * w);
    y = 70 - h;
  } else {
    const h = clamp(sum * 16 + 16, 0, 32);
    g = 55;
    y = 71 - h;
  }
  advanceTrace(trace);
  drawScrollGrid(frame, 38, trace.idx);
  // A gap in the grid at the base level.
  frame.drawFastHLine(0, g, 123, P.BLACK);
  drawTrace(frame, y, trace);

  frame.fillRect(117, 39, 6, 32, P.GREY_DARKEST);
  frame.drawFastHLine(117, 38, 6, P.GREY_DARK);
  frame.drawFastHLine(117, 71, 6, P.GREY_DARK);
  frame.drawFastHLine(117, g, 6, P.GREY);
  frame.drawFastHLine(117, trace.buf[trace.idx], 6, LEVEL_MARK);
  frame.fillRect(123, 38, 5, 34, P.BLACK);
}
