// The filter's response pictured at the static cutoff and, in white, at the
// cutoff the live modulation gives; formant types show a position marker. One
// drawing serves the FILTER card and the matrix's FILT FREQ monitor.

import type { TelemetryFrame } from '../main/records';
import type { MirrorPanel } from './mirrorPanel';
import { bipolarAmount, clamp } from './modulation';
import { bipolarByte, imageByte, modSources, type MonitorImage } from './monitorInputs';
import type { OledFrame } from './oledFrame';
import { MIRROR_PALETTE as P } from './palette';

const MIN_HZ = 20;
const MAX_HZ = 10546;
const SPAN_HZ = MAX_HZ - MIN_HZ;
const LOG_SPAN = Math.log10(MAX_HZ / 2);

/** The cutoff shift, in semitones, of a full-scale modulation. */
export const FILTER_MOD_DEPTH = 12 * Math.log2(MAX_HZ / MIN_HZ);

/** The first formant type; from here on the monitor shows a position, not a curve. */
export const FIRST_FORMANT_TYPE = 8;

const VOWELS = 'UOAEI';

/** Maps a cutoff fraction 0-1 onto 0-1 along the pedal's exponential cutoff scale. */
export function cutoffCurve(c: number): number {
  return (20 * 600 ** c - 20) / 11980;
}

/** Horizontal position 0-1 of a cutoff on the monitor's logarithmic axis. */
export function filterCurvePos(c: number, k: number, st: number): number {
  let hz = cutoffCurve(c) * SPAN_HZ + MIN_HZ;
  hz *= 1 - k;
  hz *= 2 ** (st / 12);
  hz = clamp(hz, MIN_HZ, MAX_HZ);
  const n = (hz - MIN_HZ) / SPAN_HZ;
  if (!(n > 0)) return 0;
  return clamp(Math.log10(n * (MAX_HZ / 2)) / LOG_SPAN, 0, 1);
}

const BASE_ROW = 74;
const PASS_ROW = 50;

/** The response shape of a curve type with its peak at column x and height k. */
function drawShape(frame: OledFrame, type: number, x: number, k: number, res: number, colour: number): void {
  const peak = BASE_ROW - k;
  const knee = BASE_ROW - 0.9 * k;
  const lowPassTop = (): void => {
    if (res > 10) {
      frame.drawFastHLine(0, PASS_ROW, x - 12, colour);
      frame.drawBezier(x - 12, PASS_ROW, x, peak, x, PASS_ROW, colour);
    } else {
      frame.drawFastHLine(0, PASS_ROW, x, colour);
    }
  };
  switch (type) {
    case 1:
      frame.drawFastHLine(0, PASS_ROW, x, colour);
      frame.drawBezier(x + 22, BASE_ROW, x, peak, x + 13.2, knee, colour);
      break;
    case 3:
      frame.drawFastHLine(x, PASS_ROW, 128, colour);
      frame.drawBezier(x - 22, BASE_ROW, x, peak, x - 13.2, knee, colour);
      break;
    case 4:
      if (res > 10) {
        frame.drawFastHLine(x + 12, PASS_ROW, 128, colour);
        frame.drawBezier(x + 12, PASS_ROW, x, peak, x, PASS_ROW, colour);
      } else {
        frame.drawFastHLine(x, PASS_ROW, 128, colour);
      }
      frame.drawBezier(x - 18, BASE_ROW, x, peak, x - 10.8, knee, colour);
      break;
    case 5:
      frame.drawBezier(x - 18, BASE_ROW, x, peak, x, BASE_ROW - 0.7 * k, colour);
      frame.drawBezier(x + 18, BASE_ROW, x, peak, x, BASE_ROW - 0.7 * k, colour);
      break;
    case 2:
    case 6:
      lowPassTop();
      frame.drawBezier(x + 18, BASE_ROW, x, peak, x + 10.8, knee, colour);
      break;
    case 7:
      lowPassTop();
      frame.drawBezier(x + 12, BASE_ROW, x, peak, x + 7.2, knee, colour);
      break;
    default:
      break;
  }
}

/** A dot outlined in a colour over black. */
function drawDot(frame: OledFrame, x: number, y: number, colour: number): void {
  frame.fillCircle(x, y, 2, P.BLACK);
  frame.drawCircle(x, y, 2, colour);
}

/** The live modulation of the cutoff, −1..+1 for full-scale sources (the FILT FREQ amounts at 78-81). */
export function filterModulation(image: MonitorImage, tel: TelemetryFrame): number {
  const s = modSources(tel);
  return (
    s.adsr * bipolarAmount(bipolarByte(image, 78)) +
    s.lfo1 * (imageByte(image, 79) / 127) * 0.5 +
    s.lfo2 * (imageByte(image, 80) / 127) * 0.5 +
    s.env * bipolarAmount(bipolarByte(image, 81))
  );
}

/**
 * Draws the filter of the image into the frame (rows 36-89 are meant to show)
 * and returns its type, 0 without an image. `markers` adds the ADSR-mix marker
 * and the cutoff dot, which only the FILTER card shows.
 */
export function drawFilterMonitor(
  frame: OledFrame,
  image: MonitorImage | null,
  tel: TelemetryFrame,
  colour: number,
  markers: boolean,
): number {
  frame.clear();
  if (!image) return 0;
  const type = imageByte(image, 16);
  const res = imageByte(image, 18);
  const cut = imageByte(image, 17) / 127;
  const kt = imageByte(image, 92) / 127;
  const mix = bipolarAmount(bipolarByte(image, 19));
  const moved = filterModulation(image, tel);
  const end = mix <= 0 ? 0 : 1;

  if (type < FIRST_FORMANT_TYPE) {
    const xs = filterCurvePos(cut, kt, 0) * 127;
    const xm = filterCurvePos(cut, kt, moved * FILTER_MOD_DEPTH) * 127;
    const S = (105 * xs) / 127;
    const M = (105 * xm) / 127;
    const k = type === 1 || type === 3 ? 24 : 24 + (12 * res) / 127;
    drawShape(frame, type, S, k, res, colour);
    drawShape(frame, type, M, k, res, P.WHITE);
    if (type === 0) {
      frame.drawFastHLine(0, PASS_ROW, 128, P.GREY_DARK);
      return type;
    }
    if (markers) {
      const p = xs / 127;
      drawDot(frame, 105 * (p + (end - p) * Math.abs(mix)), BASE_ROW - k, P.NAVY);
    }
    drawDot(frame, S, BASE_ROW - k, colour);
    return type;
  }

  const at = 106 * cut;
  frame.fillTriangle(at + 12, 68, at + 9, 71, at + 15, 71, colour);
  if (markers) frame.drawFastVLine(106 * (cut + (end - cut) * Math.abs(mix)) + 12, 68, 4, P.NAVY);
  frame.drawFastVLine(106 * clamp(cut + moved, 0, 1) + 12, 68, 4, P.WHITE);
  return type;
}

/** The vowel letters over a formant monitor, written on the canvas after its blit (frame row 58). */
export function drawVowelLabels(panel: MirrorPanel): void {
  const ctx = panel.ctx;
  if (!ctx) return;
  ctx.fillStyle = '#fff';
  ctx.font = '9px sans-serif';
  ctx.textBaseline = 'alphabetic';
  for (let i = 0; i < VOWELS.length; i++) ctx.fillText(VOWELS[i], 10 + 24 * i, 58 - panel.sy);
}
