// The eleven drawings of the pedal's scope, in the order of its mode list.
// Each draws one frame of samples into a cleared frame the way the pedal does,
// pixel for pixel: the prepared samples are single-precision and are changed
// in place, as the pedal changes its own.

import { hashNoise } from './hashNoise';
import { mix565 } from '../main/oledColor';
import type { OledFrame } from './oledFrame';
import { scopeState, STRIPE_ROWS } from './scopeState';

/** Draws one scope frame: s holds 128 samples in −1..1, e and r are engage and level in 0..1. */
export type ScopeRenderer = (frame: OledFrame, s: Float32Array, colour: number, e: number, r: number) => void;

const trunc = Math.trunc;

interface VizLevels {
  gain: number;
  rms: number;
  t: number;
}

/** How far the effect shows: a disengaged effect keeps a faint trace. */
function vizLevels(engage: number, rms: number): VizLevels {
  const e = engage >= 1 ? 1 : engage > 0 ? engage : 0;
  return { gain: e, rms: rms * e + (e !== 1 ? 0.1 : 0), t: e };
}

/** Row of value v at factor f: +1 on row 0, 0 on row 58, −1 on row 116. */
const waveRow = (v: number, f: number): number => trunc((-v * f + 1) * 58);

function scale(s: Float32Array, factor: number): void {
  for (let k = 0; k < s.length; k++) s[k] = s[k] * factor;
}

/** Tilts the trace so that both ends meet: afterwards s[127] equals s[0]. */
function removeTrend(s: Float32Array): void {
  const c = s[127] - s[0];
  for (let k = 0; k < 128; k++) s[k] = s[k] - (c * k) / 127;
}

const normal: ScopeRenderer = (frame, s, colour, e, r) => {
  const { gain, rms, t } = vizLevels(e, r);
  const line = mix565(0, colour, rms);
  // The trace grows from the centre outwards as the effect engages.
  for (let x = trunc(63 * (1 - t)), last = 63 + trunc(63 * t); x <= last; x++) {
    frame.drawLine(x, waveRow(s[x], gain), x + 1, waveRow(s[x + 1], gain), line);
  }
};

const diamond: ScopeRenderer = (frame, s, colour, e, r) => {
  const { rms, t } = vizLevels(e, r);
  const line = mix565(0, colour, rms);
  const d = 0.5 * t;
  // A turn by 135°, then the result moved into the top-left quadrant.
  const turnX = (px: number, py: number): number => trunc(-0.7071 * px - 0.7071 * py) + 110;
  const turnY = (px: number, py: number): number => trunc(0.7071 * px - 0.7071 * py) + 48;
  for (let x = trunc((1 - t) * 126); x <= 126; x++) {
    const y0 = waveRow(s[x], d);
    const y1 = waveRow(s[x + 1], d);
    frame.drawLine(turnX(x, y0), turnY(x, y0), turnX(x + 1, y1), turnY(x + 1, y1), line);
  }
  for (let y = 0; y < 64; y++) {
    for (let x = 0; x < 64; x++) {
      const c = frame.bufRead(y, x);
      frame.pixelRaw(127 - x, y, c);
      frame.pixelRaw(x, 127 - y, c);
      frame.pixelRaw(127 - x, 127 - y, c);
    }
  }
};

const circle: ScopeRenderer = (frame, s, colour, e, r) => {
  const { gain, rms, t } = vizLevels(e, r);
  const line = mix565(0, colour, rms);
  scale(s, 0.5 * gain);
  removeTrend(s);
  scopeState.circlePhase += 0.05;
  const phase = scopeState.circlePhase;
  const n = trunc(127 * Math.min(1, 1.2 * t));
  const point = (k: number): [number, number] => {
    const rho = 32 * s[k] + 32;
    const angle = (2 * Math.PI * k) / 127 + phase;
    return [rho * Math.cos(angle) + 64, rho * Math.sin(angle) + 64];
  };
  for (let k = 0; k < n; k++) {
    const [x0, y0] = point(k);
    const [x1, y1] = point(k + 1);
    frame.drawLine(x0, y0, x1, y1, line);
  }
};

const KALEID_ANGLE = (Math.PI / 4) * (444 / 127);
const KALEID_C = Math.cos(KALEID_ANGLE);
const KALEID_S = Math.sin(KALEID_ANGLE);

const kaleid: ScopeRenderer = (frame, s, colour, e, r) => {
  const { gain, rms, t } = vizLevels(e, r);
  const line = mix565(0, colour, rms);
  scale(s, 0.2 * gain);
  const turnX = (px: number, py: number): number => trunc(px * KALEID_C - py * KALEID_S) + 93;
  const turnY = (px: number, py: number): number => trunc(px * KALEID_S + py * KALEID_C) + 113;
  for (let k = 0, end = trunc(127 * t); k < end; k++) {
    const y0 = waveRow(s[k], gain);
    const y1 = waveRow(s[k + 1], gain);
    frame.drawLine(turnX(k, y0), turnY(k, y0), turnX(k + 1, y1), turnY(k + 1, y1), line);
  }
  // One triangle of the lower-left quadrant, copied to all eight places.
  for (let m = 0; m < 64; m++) {
    for (let j = 0; j <= 63 - m; j++) {
      const c = frame.bufRead(64 + m, j);
      frame.pixelRaw(64 + m, j, c);
      frame.pixelRaw(127 - j, 64 + m, c);
      frame.pixelRaw(63 - m, 127 - j, c);
      frame.pixelRaw(j, 63 - m, c);
      frame.pixelRaw(j, 64 + m, c);
      frame.pixelRaw(63 - m, j, c);
      frame.pixelRaw(127 - j, 63 - m, c);
      frame.pixelRaw(64 + m, 127 - j, c);
    }
  }
};

const warp: ScopeRenderer = (frame, s, colour, e, r) => {
  const engage = e >= 1 ? 1 : e > 0 ? e : 0;
  for (let k = 0; k < s.length; k++) s[k] = Math.abs(s[k]);
  for (let n = 0, end = trunc(64 * engage); n < end; n++) {
    frame.drawCircle(64, 64, 2 * n, mix565(0, colour, r * s[2 * n]));
  }
};

const stripe: ScopeRenderer = (frame, s, colour, e, r) => {
  const { gain, rms, t } = vizLevels(e, r);
  const line = mix565(0, colour, rms);
  const ring = scopeState.stripeRing;
  const newest = ring[scopeState.stripeRow];
  for (let k = 0; k < 128; k++) {
    s[k] = s[k] * gain;
    newest[k] = trunc(8 * s[k]);
  }
  // Band 15, the lowest, shows the row written now; band 0 the oldest.
  for (let x = 0; x < 127; x++) {
    for (let d = trunc(15 * (1 - t)); d <= 15; d++) {
      const row = ring[(scopeState.stripeRow + d + 1) % STRIPE_ROWS];
      frame.writeLineOnePixelWidthFast(x, row[x] + 4 + 8 * d, row[x + 1] + 4 + 8 * d, line);
    }
  }
  scopeState.stripeRow = (scopeState.stripeRow + 1) % STRIPE_ROWS;
};

const tunnel: ScopeRenderer = (frame, s, colour, e, r) => {
  const { gain, rms, t } = vizLevels(e, r);
  const line = mix565(0, colour, rms);
  scale(s, 0.5 * gain);
  for (let f = trunc(15 * (1 - t)); f <= 15; f++) {
    const u = (83 / 127) * (1 - 0.04 * f);
    const v = s[8 * f];
    frame.drawEllipse(44 + 5 * f, 64, (57 + 28.5 * v) * u, (73 + 36.5 * v) * u, line);
  }
};

const index: ScopeRenderer = (frame, s, colour, e, r) => {
  const { gain, rms, t } = vizLevels(e, r);
  const line = mix565(0, colour, rms);
  scale(s, 0.5 * gain);
  const upper = mix565(0, line, 0.5 * rms);
  const step = mix565(0, line, 0.6 * rms);
  for (let c = 0; c < 16; c++) {
    const x = 8 * c;
    const y = trunc((-s[8 * c] * gain + 1) * (1 + 57 * t));
    frame.drawLine(x, 0, x, y - 4, upper);
    frame.drawLine(x, y - 4, x + 4, y, step);
    frame.drawLine(x + 4, y, x + 4, 128, line);
  }
};

const CUBE_VERTICES: ReadonlyArray<readonly [number, number, number]> = [
  [-1, -1, 1],
  [1, -1, 1],
  [1, 1, 1],
  [-1, 1, 1],
  [-1, -1, -1],
  [1, -1, -1],
  [1, 1, -1],
  [-1, 1, -1],
];

const CUBE_EDGES: ReadonlyArray<readonly [number, number]> = [
  [0, 1],
  [1, 2],
  [2, 3],
  [3, 0],
  [4, 5],
  [5, 6],
  [6, 7],
  [7, 4],
  [0, 4],
  [1, 5],
  [2, 6],
  [3, 7],
];

/**
 * An edge of 128 points, each pushed off the edge by its sample. An edge seen
 * end-on has both ends on one pixel and no direction to push along: its points
 * then stay on that pixel.
 */
function drawCubeEdge(frame: OledFrame, p: readonly number[], q: readonly number[], s: Float32Array, c: number): void {
  const dx = q[0] - p[0];
  const dy = q[1] - p[1];
  const length = Math.hypot(dx, dy);
  const nx = length > 0 ? -dy / length : 0;
  const ny = length > 0 ? dx / length : 0;
  for (let k = 0; k < 128; k++) {
    const along = k / 127;
    const push = 5 * s[k];
    frame.pixelRaw(Math.round(p[0] + along * dx + push * nx), Math.round(p[1] + along * dy + push * ny), c);
  }
}

const cube: ScopeRenderer = (frame, s, colour, e, r) => {
  const { gain, rms, t } = vizLevels(e, r);
  const line = mix565(0, colour, rms);
  scale(s, gain);
  removeTrend(s);
  scopeState.cubeAngle += 0.03;
  const a = scopeState.cubeAngle;
  const b = a / 2;
  const k = 112 * t + 8;
  const corners = CUBE_VERTICES.map(([vx, vy, vz]) => {
    const x1 = vx * Math.cos(a) - vz * Math.sin(a);
    const z1 = vx * Math.sin(a) + vz * Math.cos(a);
    const y2 = vy * Math.cos(b) - z1 * Math.sin(b);
    const z2 = vy * Math.sin(b) + z1 * Math.cos(b) - 4;
    return [Math.round(64 + (x1 / z2) * k), Math.round(32 + (y2 / z2) * k) + 32];
  });
  for (const [from, to] of CUBE_EDGES) drawCubeEdge(frame, corners[from], corners[to], s, line);
};

const lissajous: ScopeRenderer = (frame, s, colour, e, r) => {
  const { gain, rms, t } = vizLevels(e, r);
  const line = mix565(0, colour, rms);
  scale(s, gain);
  const trace = mix565(0, line, 0.5);
  scopeState.lissajousOffset += 1;
  const o = scopeState.lissajousOffset % 128;
  const at = (k: number): number => trunc(64 + 63 * s[k % 128]);
  for (let u = 0, end = trunc(128 * t); u < end; u++) {
    const x0 = at(u);
    const y0 = at(u + o);
    if (x0 < 0 || x0 > 127 || y0 < 0 || y0 > 127) continue;
    frame.drawLine(x0, y0, at(u + 1), at(u + 1 + o), trace);
    frame.writePixel(x0, y0, line);
  }
};

function mozaicNoise(): Float32Array[] {
  scopeState.mozaicNoise ??= Array.from({ length: 11 }, (_, i) =>
    Float32Array.from({ length: 22 }, (_, j) => hashNoise(i - 5, j - 11)),
  );
  return scopeState.mozaicNoise;
}

const mozaic: ScopeRenderer = (frame, s, colour, e, r) => {
  const { gain, rms, t } = vizLevels(e, r);
  const line = mix565(0, colour, rms);
  const noise = mozaicNoise();
  const level = new Int32Array(64);
  for (let c = 0; c < 64; c++) level[c] = Math.max(0, trunc((s[2 * c] * gain + 1) * 5.5));
  const lo = trunc(31 * (1 - t));
  const hi = trunc(32 * (1 + t));
  for (let c = lo; c < hi; c++) {
    for (let f = lo; f < hi; f++) {
      // A negative noise level dims to black.
      const shade = mix565(0, line, noise[Math.min(level[f], 10)][Math.min(2 * level[c], 21)]);
      frame.pixelRaw(2 * f, 2 * c, shade);
      frame.pixelRaw(2 * f, 2 * c + 1, shade);
      frame.pixelRaw(2 * f + 1, 2 * c, shade);
      frame.pixelRaw(2 * f + 1, 2 * c + 1, shade);
    }
  }
};

/** Indexed by scope mode 0–10; RANDOM (11) draws one of these. */
export const SCOPE_RENDERERS: readonly ScopeRenderer[] = [
  normal,
  diamond,
  circle,
  kaleid,
  warp,
  stripe,
  tunnel,
  index,
  cube,
  lissajous,
  mozaic,
];
