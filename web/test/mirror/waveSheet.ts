// A test page that draws every wave of the wave list with the mirror's own
// frames and primitives, one 128×64 band per wave: the window's end-to-end
// test puts it into the real engine and keeps a screenshot of it.

import { WAVE_LABELS, WAVE_NAMES } from '../../src/main/preset/valueLists';
import { mix565 } from '../../src/main/oledColor';
import { OledFrame } from '../../src/mirror/oledFrame';
import { MIRROR_PALETTE as P } from '../../src/mirror/palette';
import { BASIC_WAVES, morphTableFor, sampleEnvelopeFor } from '../../src/mirror/waveTables';

/** The band of the 128×128 frame that each canvas shows. */
export const SHEET_BAND_TOP = 32;
export const SHEET_BAND_HEIGHT = 64;
const MID = SHEET_BAND_TOP + 31;
const HALF = 28;

function drawBasic(frame: OledFrame, cycle: readonly number[]): void {
  const y = (k: number): number => MID - Math.trunc(cycle[k] * HALF);
  frame.drawFastHLine(0, MID, 128, P.GREY_DARKEST);
  for (let x = 0; x < 127; x++) frame.writeLineOnePixelWidthFast(x, y(2 * x), y(2 * x + 2), P.WHITE);
}

function drawMorph(frame: OledFrame, steps: readonly Int8Array[]): void {
  // Later frames further back, higher and darker; frame 0 in front.
  for (let f = 63; f >= 0; f -= 7) {
    const centre = MID + 12 - Math.trunc(f * 0.45);
    const colour = f === 0 ? P.WHITE : mix565(P.GREY_DARKEST, P.GREY_LIGHT, 1 - f / 63);
    const y = (x: number): number => centre - Math.trunc((steps[f][x] / 127) * 12);
    for (let x = 0; x < 127; x++) frame.writeLineOnePixelWidthFast(x, y(x), y(x + 1), colour);
  }
}

function drawOutline(frame: OledFrame, pos: Uint8Array, neg: Int8Array): void {
  const unit = HALF / 72;
  for (let m = 0; m < 128; m++) frame.drawLine(m, MID - pos[m] * unit, m, MID - neg[m] * unit, P.WHITE);
}

/** A user slot has no shape of its own: its frame, the flat line, and a mark for its kind. */
function drawUserSlot(frame: OledFrame, table: boolean): void {
  frame.drawRoundRect(2, SHEET_BAND_TOP + 2, 124, SHEET_BAND_HEIGHT - 4, 6, P.GREY);
  frame.drawFastHLine(8, MID, 112, P.GREY_DARK);
  if (table) {
    frame.drawEllipse(64, MID, 22, 9, P.GREY);
    frame.fillCircle(64, MID, 5, P.GREY_LIGHT);
  } else {
    frame.drawCircle(64, MID, 13, P.GREY);
    frame.fillTriangle(59, MID - 7, 59, MID + 7, 71, MID, P.GREY_LIGHT);
  }
}

export function drawWave(frame: OledFrame, index: number): void {
  frame.clear();
  const morph = morphTableFor(index);
  const sample = sampleEnvelopeFor(index);
  if (index <= 19) drawBasic(frame, BASIC_WAVES[index]);
  else if (morph) drawMorph(frame, morph.steps);
  else if (sample) drawOutline(frame, sample.pos, sample.neg);
  else drawUserSlot(frame, index <= 89);
}

/** Builds the sheet inside `root` and draws it; answers how many waves were drawn. */
export function drawWaveSheet(root: HTMLElement): number {
  const grid = document.createElement('div');
  Object.assign(grid.style, {
    display: 'grid',
    gridTemplateColumns: 'repeat(10, 128px)',
    gap: '6px 8px',
    padding: '8px',
    background: '#0b0b0f',
    color: '#b9b9c4',
    font: '10px/14px monospace',
    width: 'max-content',
  });
  const frame = new OledFrame();
  WAVE_NAMES.forEach((_, index) => {
    const cell = document.createElement('div');
    const canvas = document.createElement('canvas');
    canvas.width = 128;
    canvas.height = SHEET_BAND_HEIGHT;
    canvas.dataset.wave = String(index);
    canvas.style.display = 'block';
    const label = document.createElement('div');
    label.textContent = WAVE_LABELS[index];
    cell.append(canvas, label);
    grid.append(cell);
    const ctx = canvas.getContext('2d');
    drawWave(frame, index);
    if (ctx) frame.blit(ctx, SHEET_BAND_TOP);
  });
  root.append(grid);
  return WAVE_NAMES.length;
}
