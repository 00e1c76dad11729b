// The COLOR quick field: a strip of the pedal's palette to click or drag
// over; a pick queues both colour bytes as one quick change.
import { rgb565ToRgb } from '../oledColor';
import { RAINBOW_565 } from '../../mirror/palette';
import { rgb565ToCss } from '../colors';
import { RANDOM_COLOR } from '../preset/presetImage';
import { queueQuick } from './quickWrite';
import { stagedValue } from './settingsState';

/** The rainbow, then white at the right end, which the pedal takes as a random colour. */
const STRIP_PALETTE: readonly number[] = [...RAINBOW_565, RANDOM_COLOR];
const STRIP_WIDTH = 452;
const STRIP_HEIGHT = 32;
const BAND = STRIP_WIDTH / STRIP_PALETTE.length;

/** A colour with its saturation and brightness lowered, as CSS text. */
function shadeColor(color: number, saturation: number, brightness: number): string {
  const [r, g, b] = rgb565ToRgb(color);
  const y = 0.299 * r + 0.587 * g + 0.114 * b;
  const ch = (c: number): number => Math.round((c * saturation + y * (1 - saturation)) * brightness);
  return `rgb(${ch(r)},${ch(g)},${ch(b)})`;
}

/** The fill of palette entry k: full near the selection or under the pointer, dimmer further off. */
function bandFill(k: number, selected: number, hovering: boolean): string {
  const color = STRIP_PALETTE[k]!;
  const distance = selected < 0 ? Infinity : Math.abs(k - selected);
  if (hovering || distance <= 1) return rgb565ToCss(color);
  if (distance <= 5) return shadeColor(color, 0.75, 0.8);
  return shadeColor(color, 0.4, 0.5);
}

export interface ColorStrip {
  readonly canvas: HTMLCanvasElement;
  readonly update: () => void;
}

export function createColorStrip(id: number): ColorStrip {
  const canvas = document.createElement('canvas');
  canvas.className = 'color-strip';
  canvas.width = STRIP_WIDTH;
  canvas.height = STRIP_HEIGHT;
  let selected = -1;
  let hovering = false;
  let dragging = false;

  const draw = (): void => {
    const ctx = canvas.getContext('2d');
    if (!ctx) return;
    STRIP_PALETTE.forEach((_, k) => {
      ctx.fillStyle = bandFill(k, selected, hovering);
      ctx.fillRect(k * BAND, 0, BAND + 1, STRIP_HEIGHT);
    });
    if (selected < 0) return;
    const middle = (selected + 0.5) * BAND;
    ctx.fillStyle = '#000';
    ctx.fillRect(middle - 4, 0, 8, STRIP_HEIGHT);
    ctx.fillStyle = '#fff';
    ctx.fillRect(middle - 2, 0, 4, STRIP_HEIGHT);
  };

  const pickAt = (clientX: number): void => {
    const rect = canvas.getBoundingClientRect();
    if (!(rect.width > 0)) return;
    const raw = Math.floor(((clientX - rect.left) / rect.width) * STRIP_PALETTE.length);
    const index = Math.min(STRIP_PALETTE.length - 1, Math.max(0, raw));
    if (index === selected) return;
    selected = index;
    draw();
    const color = STRIP_PALETTE[index]!;
    queueQuick([
      [id, color >> 8],
      [id + 1, color & 255],
    ]);
  };

  canvas.addEventListener('pointerdown', (e) => {
    dragging = true;
    canvas.setPointerCapture?.(e.pointerId);
    pickAt(e.clientX);
    e.preventDefault();
  });
  canvas.addEventListener('pointermove', (e) => {
    if (dragging) pickAt(e.clientX);
  });
  const stop = (): void => {
    dragging = false;
  };
  canvas.addEventListener('pointerup', stop);
  canvas.addEventListener('pointercancel', stop);
  canvas.addEventListener('pointerenter', () => {
    hovering = true;
    draw();
  });
  canvas.addEventListener('pointerleave', () => {
    hovering = false;
    dragging = false;
    draw();
  });

  const update = (): void => {
    const color = stagedValue(id) * 256 + stagedValue(id + 1);
    selected = STRIP_PALETTE.indexOf(color);
    draw();
  };
  return { canvas, update };
}
