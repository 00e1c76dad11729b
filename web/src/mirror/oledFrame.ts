// A 128×128 RGB565 frame in the pedal's own screen format, with the small
// integer drawing operations the pedal uses, so every line, circle and curve
// lands on the same pixels as on the pedal.

import { OLED_LUT } from '../main/oledColor';

export const SCREEN_W = 128;
export const SCREEN_H = 128;
const PIXELS = SCREEN_W * SCREEN_H;

const trunc = Math.trunc;
const onScreen = (x: number, y: number): boolean => x >= 0 && x < SCREEN_W && y >= 0 && y < SCREEN_H;

export class OledFrame {
  /** Pixel (x, y) is element y · 128 + x. */
  readonly fb = new Uint16Array(PIXELS);
  private image: ImageData | null = null;
  private words: Uint32Array | null = null;

  /** The RGBA image a canvas accepts; made on first use and kept. */
  get img(): ImageData {
    this.image ??= new ImageData(SCREEN_W, SCREEN_H);
    return this.image;
  }

  /** The image's memory as one 32-bit word per pixel, the form of an `OLED_LUT` entry. */
  get img32(): Uint32Array {
    this.words ??= new Uint32Array(this.img.data.buffer);
    return this.words;
  }

  clear(): void {
    this.fb.fill(0);
  }

  /** Bounds only the linear index: an x past either edge wraps into the neighbouring row. */
  pixelRaw(x: number, y: number, c: number): void {
    const index = trunc(y) * SCREEN_W + trunc(x);
    if (index >= 0 && index < PIXELS) this.fb[index] = c & 65535;
  }

  /** Row first, then column; 0 outside the frame's memory. */
  bufRead(row: number, col: number): number {
    const index = trunc(row) * SCREEN_W + trunc(col);
    return index >= 0 && index < PIXELS ? this.fb[index] : 0;
  }

  writePixel(x: number, y: number, c: number): void {
    const px = trunc(x);
    const py = trunc(y);
    if (onScreen(px, py)) this.fb[py * SCREEN_W + px] = c & 65535;
  }

  /** h pixels down from (x, y), or −h pixels up when h is negative. */
  drawFastVLine(x: number, y: number, h: number, c: number): void {
    const px = trunc(x);
    const py = trunc(y);
    const len = trunc(h);
    if (!(px >= 0 && px < SCREEN_W) || len === 0 || Number.isNaN(len)) return;
    const top = len > 0 ? py : py + len + 1;
    const bottom = len > 0 ? py + len - 1 : py;
    const color = c & 65535;
    for (let row = Math.max(top, 0), last = Math.min(bottom, SCREEN_H - 1); row <= last; row++) {
      this.fb[row * SCREEN_W + px] = color;
    }
  }

  /** w pixels right from (x, y), or −w pixels left when w is negative. */
  drawFastHLine(x: number, y: number, w: number, c: number): void {
    const px = trunc(x);
    const py = trunc(y);
    const len = trunc(w);
    if (!(py >= 0 && py < SCREEN_H) || len === 0 || Number.isNaN(len)) return;
    const left = len > 0 ? px : px + len + 1;
    const right = len > 0 ? px + len - 1 : px;
    const color = c & 65535;
    for (let col = Math.max(left, 0), last = Math.min(right, SCREEN_W - 1); col <= last; col++) {
      this.fb[py * SCREEN_W + col] = color;
    }
  }

  fillRect(x: number, y: number, w: number, h: number, c: number): void {
    const left = trunc(x);
    const right = left + trunc(w) - 1;
    // Columns off the frame draw nothing, so they are not visited.
    for (let col = Math.max(left, 0), last = Math.min(right, SCREEN_W - 1); col <= last; col++) {
      this.drawFastVLine(col, y, h, c);
    }
  }

  /** Integer error-stepping line between two points, both ends included. */
  writeLine(x0: number, y0: number, x1: number, y1: number, c: number): void {
    if (![x0, y0, x1, y1].every(Number.isFinite)) return;
    const steep = Math.abs(y1 - y0) > Math.abs(x1 - x0);
    if (steep) {
      [x0, y0] = [y0, x0];
      [x1, y1] = [y1, x1];
    }
    if (x0 > x1) {
      [x0, x1] = [x1, x0];
      [y0, y1] = [y1, y0];
    }
    const dx = x1 - x0;
    const dy = Math.abs(y1 - y0);
    let err = trunc(dx / 2);
    const ystep = y0 < y1 ? 1 : -1;
    let y = y0;
    for (let x = x0; x <= x1; x++) {
      if (steep) this.writePixel(y, x, c);
      else this.writePixel(x, y, c);
      err -= dy;
      if (err < 0) {
        y += ystep;
        err += dx;
      }
    }
  }

  drawLine(x0: number, y0: number, x1: number, y1: number, c: number): void {
    const ax = trunc(x0);
    const ay = trunc(y0);
    const bx = trunc(x1);
    const by = trunc(y1);
    if (ax === bx) this.drawFastVLine(ax, Math.min(ay, by), Math.abs(by - ay) + 1, c);
    else if (ay === by) this.drawFastHLine(Math.min(ax, bx), ay, Math.abs(bx - ax) + 1, c);
    else this.writeLine(ax, ay, bx, by, c);
  }

  /** Joins y0 at column x to y1 at column x + 1: each column covers half the rise, the middle row in both. */
  writeLineOnePixelWidthFast(x: number, y0: number, y1: number, c: number): void {
    const px = trunc(x);
    const from = trunc(y0);
    const to = trunc(y1);
    const d = to - from;
    if (d === 0) {
      this.writePixel(px, from, c);
      this.writePixel(px + 1, from, c);
    } else if (Math.abs(d) === 1) {
      this.writePixel(px, from, c);
      this.writePixel(px + 1, to, c);
    } else {
      const s = Math.sign(d);
      const m = from + trunc(Math.abs(d) / 2) * s;
      this.drawFastVLine(px, from, m - from + s, c);
      this.drawFastVLine(px + 1, m, to - m + s, c);
    }
  }

  /** Midpoint circle outline. */
  drawCircle(x0: number, y0: number, r: number, c: number): void {
    const cx = trunc(x0);
    const cy = trunc(y0);
    const radius = trunc(r);
    if (!Number.isFinite(radius)) return;
    let f = 1 - radius;
    let ddx = 1;
    let ddy = -2 * radius;
    let x = 0;
    let y = radius;
    this.writePixel(cx, cy + radius, c);
    this.writePixel(cx, cy - radius, c);
    this.writePixel(cx + radius, cy, c);
    this.writePixel(cx - radius, cy, c);
    while (x < y) {
      if (f >= 0) {
        y--;
        ddy += 2;
        f += ddy;
      }
      x++;
      ddx += 2;
      f += ddx;
      this.writePixel(cx + x, cy + y, c);
      this.writePixel(cx - x, cy + y, c);
      this.writePixel(cx + x, cy - y, c);
      this.writePixel(cx - x, cy - y, c);
      this.writePixel(cx + y, cy + x, c);
      this.writePixel(cx - y, cy + x, c);
      this.writePixel(cx + y, cy - x, c);
      this.writePixel(cx - y, cy - x, c);
    }
  }

  fillCircle(x0: number, y0: number, r: number, c: number): void {
    const cx = trunc(x0);
    const cy = trunc(y0);
    const radius = trunc(r);
    if (!Number.isFinite(radius)) return;
    for (let i = -radius; i <= radius; i++) {
      const w = trunc(Math.sqrt(radius * radius - i * i));
      this.drawFastHLine(cx - w, cy + i, 2 * w + 1, c);
    }
  }

  /** Ellipse outline with 8-bit radii: a across, b down. */
  drawEllipse(x0: number, y0: number, a: number, b: number, c: number): void {
    const cx = trunc(x0);
    const cy = trunc(y0);
    const ra = trunc(a) & 255;
    const rb = trunc(b) & 255;
    const a2 = ra * ra;
    const b2 = rb * rb;
    let x = -ra;
    let y = 0;
    let dx = (1 - 2 * ra) * b2;
    let dy = a2;
    let err = dx + dy;
    do {
      this.writePixel(cx - x, cy + y, c);
      this.writePixel(cx + x, cy + y, c);
      this.writePixel(cx + x, cy - y, c);
      this.writePixel(cx - x, cy - y, c);
      const e2 = 2 * err;
      if (e2 >= dx) {
        x++;
        dx += 2 * b2;
        err += dx;
      }
      if (e2 <= dy) {
        y++;
        dy += 2 * a2;
        err += dy;
      }
    } while (x <= 0);
    // Flat ellipses end before their tips; finish them straight up and down.
    while (y < rb) {
      y++;
      this.writePixel(cx, cy + y, c);
      this.writePixel(cx, cy - y, c);
    }
  }

  writeFastHLine(x: number, y: number, w: number, c: number): void {
    this.drawFastHLine(x, y, w, c);
  }

  /** Filled triangle, row by row. */
  fillTriangle(x0: number, y0: number, x1: number, y1: number, x2: number, y2: number, c: number): void {
    let ax = trunc(x0);
    let ay = trunc(y0);
    let bx = trunc(x1);
    let by = trunc(y1);
    let cx = trunc(x2);
    let cy = trunc(y2);
    if (![ax, ay, bx, by, cx, cy].every(Number.isFinite)) return;
    if (ay > by) [ax, ay, bx, by] = [bx, by, ax, ay];
    if (by > cy) [cx, cy, bx, by] = [bx, by, cx, cy];
    if (ay > by) [ax, ay, bx, by] = [bx, by, ax, ay];

    if (ay === cy) {
      const lo = Math.min(ax, bx, cx);
      const hi = Math.max(ax, bx, cx);
      this.writeFastHLine(lo, ay, hi - lo + 1, c);
      return;
    }

    const dx01 = bx - ax;
    const dy01 = by - ay;
    const dx02 = cx - ax;
    const dy02 = cy - ay;
    const dx12 = cx - bx;
    const dy12 = cy - by;
    // With a flat bottom the middle row belongs to the upper half; otherwise to the lower.
    const last = by === cy ? by : by - 1;
    // The running sums of the row stepping are dx · (rows since the start edge);
    // computing them per row lets rows off the frame be skipped.
    const run = (y: number, a: number, b: number): void => {
      if (a > b) [a, b] = [b, a];
      this.writeFastHLine(a, y, b - a + 1, c);
    };
    for (let y = Math.max(ay, 0), end = Math.min(last, SCREEN_H - 1); y <= end; y++) {
      run(y, ax + trunc((dx01 * (y - ay)) / dy01), ax + trunc((dx02 * (y - ay)) / dy02));
    }
    for (let y = Math.max(last + 1, 0), end = Math.min(cy, SCREEN_H - 1); y <= end; y++) {
      run(y, bx + trunc((dx12 * (y - by)) / dy12), ax + trunc((dx02 * (y - ay)) / dy02));
    }
  }

  /** Rounded rectangle outline: four straight sides and four quarter arcs. */
  drawRoundRect(x: number, y: number, w: number, h: number, r: number, c: number): void {
    this.drawFastHLine(x + r, y, w - 2 * r, c);
    this.drawFastHLine(x + r, y + h - 1, w - 2 * r, c);
    this.drawFastVLine(x, y + r, h - 2 * r, c);
    this.drawFastVLine(x + w - 1, y + r, h - 2 * r, c);
    this.circleQuarter(x + r, y + r, r, 1, c);
    this.circleQuarter(x + w - r - 1, y + r, r, 2, c);
    this.circleQuarter(x + w - r - 1, y + h - r - 1, r, 4, c);
    this.circleQuarter(x + r, y + h - r - 1, r, 8, c);
  }

  /** Quarter arcs of a circle outline: bit 1 upper left, 2 upper right, 4 lower right, 8 lower left. */
  circleQuarter(x0: number, y0: number, r: number, mask: number, c: number): void {
    if (!Number.isFinite(r)) return;
    let f = 1 - r;
    let ddx = 1;
    let ddy = -2 * r;
    let x = 0;
    let y = r;
    while (x < y) {
      if (f >= 0) {
        y--;
        ddy += 2;
        f += ddy;
      }
      x++;
      ddx += 2;
      f += ddx;
      if (mask & 4) {
        this.writePixel(x0 + x, y0 + y, c);
        this.writePixel(x0 + y, y0 + x, c);
      }
      if (mask & 2) {
        this.writePixel(x0 + x, y0 - y, c);
        this.writePixel(x0 + y, y0 - x, c);
      }
      if (mask & 8) {
        this.writePixel(x0 - y, y0 + x, c);
        this.writePixel(x0 - x, y0 + y, c);
      }
      if (mask & 1) {
        this.writePixel(x0 - y, y0 - x, c);
        this.writePixel(x0 - x, y0 - y, c);
      }
    }
  }

  /** Quadratic curve from (x0, y0) to (x1, y1) pulled towards (cx, cy): 81 loose points. */
  drawBezier(x0: number, y0: number, x1: number, y1: number, cx: number, cy: number, c: number): void {
    for (let i = 0; i <= 80; i++) {
      const t = i / 80;
      const u = 1 - t;
      const x = u * u * x0 + 2 * u * t * cx + t * t * x1;
      const y = u * u * y0 + 2 * u * t * cy + t * t * y1;
      this.writePixel(x, y, c);
    }
  }

  /** Converts the frame through `OLED_LUT` and puts it so that (sx, sy) is the canvas's top-left. */
  blit(ctx: CanvasRenderingContext2D, sy = 0, sx = 0): void {
    const out = this.img32;
    const fb = this.fb;
    for (let i = 0; i < PIXELS; i++) out[i] = OLED_LUT[fb[i]];
    ctx.putImageData(this.img, -sx, -sy);
  }
}
