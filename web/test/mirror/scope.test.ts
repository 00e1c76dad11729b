import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { onVizFrame as heardVizFrame } from '../../src/main/pedal/hidListeners';
import type { VizFrame } from '../../src/main/records';
import { hashNoise } from '../../src/mirror/hashNoise';
import { initMirror } from '../../src/mirror/initMirror';
import { mirrorPanels } from '../../src/mirror/mirrorPanels';
import { mix565, rgb565ToRgb } from '../../src/main/oledColor';
import { RAINBOW_565 } from '../../src/mirror/palette';
import { onVizFrame } from '../../src/mirror/scope';
import { scopeState } from '../../src/mirror/scopeState';
import { FakeContext2D, installImageData } from './fakeCanvas';

const RED = 0xf800;
const NORMAL = 0;
const DIAMOND = 1;
const CIRCLE = 2;
const KALEID = 3;
const WARP = 4;
const STRIPE = 5;
const TUNNEL = 6;
const INDEX = 7;
const CUBE = 8;
const LISSAJOUS = 9;
const MOZAIC = 10;
const RANDOM = 11;

type Point = [number, number];

let ctx: FakeContext2D;

const flat = (v: number): number[] => new Array<number>(128).fill(v);
const sine = (periods: number, amplitude = 100): number[] =>
  Array.from({ length: 128 }, (_, k) => Math.round(amplitude * Math.sin((2 * Math.PI * periods * k) / 128)));

function viz(over: Partial<VizFrame>): VizFrame {
  return { viz_type: NORMAL, engage_level: 255, color: RED, rms: 255, state: 0x80, samples: flat(0), ...over };
}

function fb(): Uint16Array {
  const panel = mirrorPanels.scopePanel;
  if (!panel) throw new Error('no scope panel');
  return panel.oled.fb;
}

const at = (x: number, y: number): number => fb()[y * 128 + x];

function lit(): Point[] {
  const out: Point[] = [];
  fb().forEach((v, i) => {
    if (v !== 0) out.push([i % 128, Math.floor(i / 128)]);
  });
  return out;
}

function drawn(over: Partial<VizFrame>): Point[] {
  onVizFrame(viz(over));
  return lit();
}

function resetScopeState(): void {
  Object.assign(scopeState, {
    circlePhase: 0,
    cubeAngle: 60,
    lissajousOffset: 0,
    stripeRow: 0,
    randomMode: 0,
    randomFrames: 0,
    mozaicNoise: null,
  });
  for (const row of scopeState.stripeRing) row.fill(0);
}

/** The noise hash in exact integers, wrapped to 32 bits at every step. */
function referenceNoise(x: number, y: number): number {
  const wrap = (v: bigint): bigint => BigInt.asIntN(32, v);
  let n = wrap(BigInt(x) + 57n * BigInt(y));
  n = wrap(wrap(n << 13n) ^ n);
  const a = wrap(n * n * 15731n + 789221n);
  return 1 - Number(wrap(n * a + 1376312589n) & 0x7fffffffn) / 1073741824;
}

beforeAll(() => {
  installImageData();
  const canvas = document.createElement('canvas');
  canvas.id = 'scope-canvas';
  canvas.width = 128;
  canvas.height = 128;
  document.body.append(canvas);
  ctx = new FakeContext2D(128, 128);
  vi.spyOn(canvas, 'getContext').mockReturnValue(ctx.asContext());
  initMirror();
});

beforeEach(() => {
  resetScopeState();
  scopeState.random = () => 0;
});

describe('the scope', () => {
  it('draws every frame the connect flow hears', () => {
    heardVizFrame(viz({}));
    expect(ctx.rgbaAt(64, 58)).toEqual([...rgb565ToRgb(RED), 255]);
  });

  it('draws nothing and throws nothing before its panel exists', () => {
    const panel = mirrorPanels.scopePanel;
    mirrorPanels.scopePanel = null;
    try {
      expect(() => onVizFrame(viz({}))).not.toThrow();
    } finally {
      mirrorPanels.scopePanel = panel;
    }
  });

  it('puts the frame on the canvas through the colour emulation', () => {
    onVizFrame(viz({}));
    const put = ctx.puts.at(-1);
    expect([put?.dx, put?.dy].map((v) => Math.abs(v ?? NaN))).toEqual([0, 0]);
    expect(ctx.rgbaAt(64, 58)).toEqual([...rgb565ToRgb(RED), 255]);
    expect(ctx.rgbaAt(64, 57)).toEqual([0, 0, 0, 255]);
  });

  it.each([
    ['disengaged: a faint trace whatever the level', 0, 200, mix565(0, RED, 0.1), [63, 64]],
    ['disengaged and silent', 0, 0, mix565(0, RED, 0.1), [63, 64]],
    ['engaged: the level dims the trace', 255, 200, mix565(0, RED, 200 / 255), Array.from({ length: 128 }, (_, x) => x)],
  ])('NORMAL %s', (_, engage, rms, colour, columns) => {
    const points = drawn({ engage_level: engage, rms });
    expect(points).toEqual(columns.map((x) => [x, 58]));
    expect(at(columns[0], 58)).toBe(colour);
  });

  it('draws white frames in a rainbow colour picked anew for every frame', () => {
    const picks = [0, 0.5, 0.999];
    scopeState.random = () => picks.shift() ?? 0;
    const colours = [0, 1, 2].map(() => {
      onVizFrame(viz({ color: 65535 }));
      return at(64, 58);
    });
    expect(colours).toEqual([RAINBOW_565[0], RAINBOW_565[56], RAINBOW_565[111]]);
  });

  it('draws DIAMOND and KALEID symmetric about both axes (KALEID also about the diagonal)', () => {
    for (const mode of [DIAMOND, KALEID]) {
      const points = drawn({ viz_type: mode, samples: sine(3) });
      expect(points.length).toBeGreaterThan(0);
      for (let y = 0; y < 64; y++) {
        for (let x = 0; x < 64; x++) {
          const c = at(x, y);
          expect([at(127 - x, y), at(x, 127 - y), at(127 - x, 127 - y)]).toEqual([c, c, c]);
        }
      }
    }
    for (let y = 0; y < 128; y++) for (let x = 0; x < y; x++) expect(at(y, x)).toBe(at(x, y));
  });

  it('turns a silent DIAMOND trace by 135° into the top-left quadrant and mirrors it', () => {
    drawn({ viz_type: DIAMOND });
    // Column 40 at row 58: (trunc(−0.7071 · 40 − 0.7071 · 58) + 110, trunc(0.7071 · 40 − 0.7071 · 58) + 48).
    expect([at(41, 36), at(86, 36), at(41, 91), at(86, 91)]).toEqual([RED, RED, RED, RED]);
    expect(at(20, 20)).toBe(0);
  });

  it('draws a silent CIRCLE as a ring of radius 32 turning 0.05 rad per frame', () => {
    const points = drawn({ viz_type: CIRCLE, samples: flat(0) });
    expect(scopeState.circlePhase).toBeCloseTo(0.05);
    for (const [x, y] of points) expect(Math.hypot(x - 64, y - 64)).toBeGreaterThan(30.5);
    for (const [x, y] of points) expect(Math.hypot(x - 64, y - 64)).toBeLessThan(33.5);
    // The trace reaches every quadrant.
    const quadrants = new Set(points.map(([x, y]) => `${x < 64}${y < 64}`));
    expect(quadrants.size).toBe(4);
  });

  it('draws WARP rings every second pixel from the centre, none when disengaged', () => {
    expect(drawn({ viz_type: WARP, engage_level: 0, samples: flat(127) })).toEqual([]);
    drawn({ viz_type: WARP, samples: flat(127), rms: 255 });
    expect(at(64, 64)).toBe(RED);
    for (let n = 1; n < 32; n++) expect([at(64 + 2 * n, 64), at(65 + 2 * n, 64)]).toEqual([RED, 0]);
  });

  it('draws a disengaged TUNNEL as its innermost ellipse only', () => {
    const points = drawn({ viz_type: TUNNEL, engage_level: 0 });
    // Centre (119, 64), radii trunc(57 · u) = 14 and trunc(73 · u) = 19.
    for (const [x, y] of [
      [105, 64],
      [119, 45],
      [119, 83],
    ] as Point[]) {
      expect(at(x, y)).toBe(mix565(0, RED, 0.1));
    }
    expect(Math.min(...points.map(([x]) => x))).toBe(105);
  });

  it('draws INDEX as 16 steps in three shades', () => {
    drawn({ viz_type: INDEX });
    const line = RED;
    expect(at(0, 0)).toBe(mix565(0, line, 0.5));
    expect(at(2, 56)).toBe(mix565(0, line, 0.6));
    expect(at(4, 100)).toBe(line);
    expect(at(124, 127)).toBe(line);
    expect(at(1, 0)).toBe(0);
  });

  it('draws a CUBE edge seen end-on as its one pixel', () => {
    // At this turn and engage, edge 7-4 has both ends on pixel (63, 50).
    scopeState.cubeAngle = 60.39;
    drawn({ viz_type: CUBE, engage_level: 64, samples: flat(127) });
    expect(scopeState.cubeAngle).toBeCloseTo(60.42);
    expect(at(63, 50)).toBe(mix565(0, RED, (255 * 64) / 255 / 255 + 0.1));
  });

  it('draws LISSAJOUS with a dot at each sample against a later one, the offset growing per frame', () => {
    const samples = sine(1, 120);
    const s = samples.map((v) => Math.fround(v / 127));
    const point = (u: number, o: number): Point => [Math.trunc(64 + 63 * s[u]), Math.trunc(64 + 63 * s[(u + o) % 128])];
    for (const o of [1, 2]) {
      drawn({ viz_type: LISSAJOUS, samples });
      expect(scopeState.lissajousOffset).toBe(o);
      // Later traces may cross earlier dots; the last dot stays on top.
      expect(at(...point(127, o))).toBe(RED);
      for (const u of [0, 17, 40, 99]) expect(at(...point(u, o))).not.toBe(0);
    }
  });

  it('draws MOZAIC in 2×2 blocks shaded by the noise table, which is built once', () => {
    expect(scopeState.mozaicNoise).toBeNull();
    // Samples of −20 give level 4 everywhere: noise at (4 − 5, 8 − 11).
    drawn({ viz_type: MOZAIC, samples: flat(-20) });
    const table = scopeState.mozaicNoise;
    const shade = mix565(0, RED, Math.fround(referenceNoise(-1, -3)));
    expect(shade).not.toBe(0);
    expect(new Set(fb())).toEqual(new Set([shade]));
    // Disengaged, only the middle block remains, at level 5, whose negative noise gives black.
    expect(referenceNoise(0, -1)).toBeLessThan(0);
    expect(drawn({ viz_type: MOZAIC, samples: flat(-20), engage_level: 0 })).toEqual([]);
    expect(scopeState.mozaicNoise).toBe(table);
  });

  it('shows the newest STRIPE samples in the lowest band and moves them up a band per frame', () => {
    const rowLit = (y: number): boolean => at(0, y) !== 0;
    drawn({ viz_type: STRIPE });
    drawn({ viz_type: STRIPE, samples: flat(32) }); // offset trunc(8 · 32/127) = 2
    expect([rowLit(126), rowLit(124), rowLit(116)]).toEqual([true, false, true]);
    drawn({ viz_type: STRIPE });
    expect([rowLit(124), rowLit(118), rowLit(116), rowLit(108)]).toEqual([true, true, false, true]);
    expect(scopeState.stripeRow).toBe(3);
  });

  it('moves each mode’s own state only while that mode is drawn', () => {
    onVizFrame(viz({ viz_type: NORMAL }));
    expect([scopeState.circlePhase, scopeState.cubeAngle, scopeState.lissajousOffset, scopeState.stripeRow]).toEqual([
      0, 60, 0, 0,
    ]);
    onVizFrame(viz({ viz_type: CIRCLE }));
    onVizFrame(viz({ viz_type: CIRCLE }));
    onVizFrame(viz({ viz_type: CUBE }));
    expect(scopeState.circlePhase).toBeCloseTo(0.1);
    expect(scopeState.cubeAngle).toBeCloseTo(60.03);
    expect(scopeState.lissajousOffset).toBe(0);
  });
});

describe('RANDOM', () => {
  it.each([
    ['fully engaged, every second frame', 255, [2, 4, 6, 8]],
    ['disengaged, every fourth frame', 0, [4, 8]],
  ])('picks a new mode %s', (_, engage, pickFrames) => {
    const picked: number[] = [];
    let frame = 0;
    scopeState.random = () => {
      picked.push(frame);
      return 0.5;
    };
    for (frame = 1; frame <= 8; frame++) onVizFrame(viz({ viz_type: RANDOM, engage_level: engage }));
    expect(picked).toEqual(pickFrames);
    expect(scopeState.randomMode).toBe(5);
  });

  it('draws the picked mode fully engaged, even when the effect is not', () => {
    scopeState.random = () => 0.01; // NORMAL
    onVizFrame(viz({ viz_type: RANDOM, engage_level: 0, rms: 200 }));
    const points = drawn({ viz_type: RANDOM, engage_level: 0, rms: 200 });
    expect(points).toEqual(Array.from({ length: 128 }, (_, x): Point => [x, 58]));
    expect(at(0, 58)).toBe(mix565(0, RED, 200 / 255));
  });
});

describe('frames the scope cannot draw', () => {
  it.each([
    ['mode 12', { viz_type: 12 }],
    ['mode 255', { viz_type: 255 }],
    ['a negative mode', { viz_type: -1 }],
    ['a fractional mode', { viz_type: 2.5 }],
    ['no mode', { viz_type: undefined }],
  ])('%s leaves the screen black', (_, over) => {
    onVizFrame(viz({ viz_type: NORMAL, samples: sine(2) }));
    const puts = ctx.puts.length;
    expect(() => onVizFrame(viz(over as Partial<VizFrame>))).not.toThrow();
    expect(lit()).toEqual([]);
    expect(ctx.puts.length).toBe(puts + 1);
    expect(ctx.rgbaAt(64, 58)).toEqual([0, 0, 0, 255]);
  });

  it.each([
    ['one sample', [127], [[0, 0]]],
    ['no samples', [], []],
    ['samples that are not numbers', ['x', null, 127], [[2, 0]]],
    [
      'samples beyond a signed byte',
      [1e9, 0, -1e9],
      [
        [0, 0],
        [2, 116],
      ],
    ],
  ])('counts missing samples as 0: %s', (_, samples, extra) => {
    const frame = { ...viz({}), samples } as unknown as VizFrame;
    expect(() => onVizFrame(frame)).not.toThrow();
    for (let x = 4; x < 128; x++) expect(at(x, 58)).toBe(RED);
    for (const [x, y] of extra) expect(at(x, y)).toBe(RED);
  });

  it('takes a frame without samples at all', () => {
    const frame = { viz_type: CUBE, engage_level: 255, color: RED, rms: 255, state: 0 } as unknown as VizFrame;
    expect(() => onVizFrame(frame)).not.toThrow();
    expect(lit().length).toBeGreaterThan(0);
  });
});

describe('hashNoise', () => {
  it('wraps like 32-bit integers', () => {
    expect(hashNoise(0, 0)).toBe(1 - 1376312589 / 1073741824);
    for (const [x, y] of [
      [1, 0],
      [5, 10],
      [-5, -11],
      [3, -7],
      [-1, -3],
      [0, 10],
    ]) {
      expect(hashNoise(x, y)).toBe(referenceNoise(x, y));
    }
  });
});
