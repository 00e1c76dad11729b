// The OSC A and OSC B wave canvases: the selected wave drawn with the canvas's
// own path drawing at full size. OSC A also follows the live HARDSYNC and
// MORPH modulation, redrawn only when the modulated value moves.

import { editState } from '../main/preset/editState';
import type { TelemetryFrame } from '../main/records';
import { hardsyncRatio } from './hardsyncMonitor';
import { imageByte } from './monitorInputs';
import { morphPosition } from './morphMonitor';
import { loadUserWaveNames, saveUserWaveNames, userWaveSlot, type UserWaveKind } from './userWaves';
import { updateWaveCaption } from './waveCaptions';
import { BASIC_WAVES, FIRST_MORPH_WAVE, morphTableFor, sampleEnvelopeFor } from './waveTables';

export const oscWaveState: {
  /** The HARDSYNC ratio or MORPH position last drawn live on OSC A; null after a full redraw. */
  oscLiveValue: number | null;
} = { oscLiveValue: null };

/** One cycle across the width; a ratio above 1 repeats its start, as hard sync does. Positive values lie low. */
export function drawCycle(ctx: CanvasRenderingContext2D, cycle: ArrayLike<number>, ratio: number, w: number, h: number): void {
  const n = cycle.length;
  ctx.strokeStyle = '#fff';
  ctx.lineWidth = 2;
  ctx.lineJoin = 'round';
  ctx.beginPath();
  for (let k = 0; k < n; k++) {
    const x = (k / (n - 1)) * w;
    const y = h / 2 + cycle[Math.trunc(k * ratio) % n] * (h / 2 - 4);
    if (k === 0) ctx.moveTo(x, y);
    else ctx.lineTo(x, y);
  }
  ctx.stroke();
}

/** Grey of a background layer: 64 for frame 0 down to 32 for frame 63. */
export function morphLayerGrey(f: number): string {
  const t = Math.round(64 - (32 * f) / 63);
  return `rgb(${t},${t},${t})`;
}

const blend = new Float32Array(128);

function strokeLayer(ctx: CanvasRenderingContext2D, frame: ArrayLike<number>, top: number, sx: number, sy: number): void {
  ctx.lineJoin = 'round';
  ctx.beginPath();
  for (let r = 0; r < 128; r++) {
    const x = r * sx;
    const y = ((frame[r] / 127 + 1) * 5.5 + top) * sy;
    if (r === 0) ctx.moveTo(x, y);
    else ctx.lineTo(x, y);
  }
  ctx.stroke();
}

/** The table's frames stacked as grey layers, the frame at pos in white, and a bar with the setting mb. */
function drawMorphLayers(
  ctx: CanvasRenderingContext2D,
  steps: readonly ArrayLike<number>[],
  mb: number,
  w: number,
  h: number,
  pos = (mb / 127) * 63,
): void {
  const sx = w / 128;
  const sy = h / 50;
  ctx.lineWidth = 2;
  for (let f = 63; f >= 3; f -= 4) {
    ctx.strokeStyle = morphLayerGrey(f);
    strokeLayer(ctx, steps[f], 32 - f / 2, sx, sy);
  }
  const whole = Math.trunc(pos);
  const i = whole % 64;
  const j = (i + 1) % 64;
  const p = pos - whole;
  for (let r = 0; r < 128; r++) blend[r] = steps[i][r] * (1 - p) + steps[j][r] * p;
  ctx.strokeStyle = '#fff';
  ctx.lineWidth = 2.5;
  strokeLayer(ctx, blend, 32 - pos / 2, sx, sy);

  ctx.fillStyle = '#202020';
  ctx.fillRect(0, 48 * sy, w, 2 * sy);
  ctx.fillStyle = 'rgb(0,101,0)';
  ctx.fillRect(Math.max(0, mb - 1) * sx, 48 * sy, 2 * sx, 2 * sy);
}

function drawSampleOutline(
  ctx: CanvasRenderingContext2D,
  pos: ArrayLike<number>,
  neg: ArrayLike<number>,
  w: number,
  h: number,
): void {
  const u = (h / 2 - 4) / 72;
  ctx.strokeStyle = '#fff';
  ctx.lineWidth = w / 128;
  ctx.beginPath();
  for (let m = 0; m < 128; m++) {
    const x = ((m + 0.5) * w) / 128;
    ctx.moveTo(x, h / 2 - pos[m] * u);
    ctx.lineTo(x, h / 2 - neg[m] * u);
  }
  ctx.stroke();
}

function drawUserWave(ctx: CanvasRenderingContext2D, index: number, w: number, h: number): void {
  const { kind, slot } = userWaveSlot(index);
  const name = loadUserWaveNames(kind)[slot - 1];
  if (name === null) return; // the slot is known to be empty
  if (typeof name === 'string' && name !== '') {
    ctx.fillStyle = '#b9b9c4';
    ctx.font = '600 30px Inter, sans-serif';
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.fillText(name.replace(/\.wav$/i, ''), w / 2, h / 2);
    return;
  }
  // Not known: the slots were never listed, or the stored entry is unusable.
  ctx.strokeStyle = '#666';
  ctx.lineWidth = 2;
  ctx.beginPath();
  ctx.moveTo(0, h / 2);
  ctx.lineTo(w, h / 2);
  ctx.stroke();
}

function canvasOf(id: string): { canvas: HTMLCanvasElement; ctx: CanvasRenderingContext2D } | null {
  const canvas = document.getElementById(id);
  if (!(canvas instanceof HTMLCanvasElement)) return null;
  const ctx = canvas.getContext('2d');
  return ctx ? { canvas, ctx } : null;
}

/** Redraws OSC A (id 2, byte 2) or OSC B (id 9, byte 9) and its caption from the edit buffer. */
export function drawOscWave(id: number): void {
  const isA = id === 2;
  if (isA) oscWaveState.oscLiveValue = null;
  const canvasId = isA ? 'osc-wave-a' : 'osc-wave-b';
  updateWaveCaption(canvasId);
  const target = canvasOf(canvasId);
  if (!target) return;
  const { canvas, ctx } = target;
  const w = canvas.width;
  const h = canvas.height;
  ctx.clearRect(0, 0, w, h);
  const image = editState.editBuffer;
  if (!image) return;
  const i = imageByte(image, isA ? 2 : 9);
  const cycle = BASIC_WAVES[i];
  if (cycle) {
    drawCycle(ctx, cycle, isA ? 1 + (3 * imageByte(image, 5)) / 127 : 1, w, h);
    return;
  }
  const table = morphTableFor(i);
  if (table) {
    drawMorphLayers(ctx, table.steps, imageByte(image, 6), w, h);
    return;
  }
  const outline = sampleEnvelopeFor(i);
  if (outline) {
    drawSampleOutline(ctx, outline.pos, outline.neg, w, h);
    return;
  }
  drawUserWave(ctx, i, w, h);
}

/** OSC A with the live modulation of one telemetry frame; nothing when the drawn value would not move. */
export function updateOscLive(tel: TelemetryFrame): void {
  const image = editState.editBuffer;
  if (!image) return;
  const t = imageByte(image, 2);
  const target = canvasOf('osc-wave-a');
  if (!target) return;
  const { canvas, ctx } = target;
  if (t < FIRST_MORPH_WAVE) {
    const ratio = hardsyncRatio(image, tel);
    if (ratio === oscWaveState.oscLiveValue) return;
    oscWaveState.oscLiveValue = ratio;
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    drawCycle(ctx, BASIC_WAVES[t], ratio, canvas.width, canvas.height);
    return;
  }
  const table = morphTableFor(t);
  if (!table) return;
  const pos = morphPosition(image, tel);
  if (pos === oscWaveState.oscLiveValue) return;
  oscWaveState.oscLiveValue = pos;
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  drawMorphLayers(ctx, table.steps, imageByte(image, 6), canvas.width, canvas.height, pos);
}

/** Keeps the slot names the STORAGE page listed for one kind and redraws OSC A, which may show one. */
export function storeUserWaveNames(kind: UserWaveKind, names: ReadonlyArray<string | null>): void {
  saveUserWaveNames(kind, names);
  drawOscWave(2);
}
