import { beforeAll, describe, expect, it, vi } from 'vitest';
import { OLED_LUT } from '../../src/main/oledColor';
import { OledFrame } from '../../src/mirror/oledFrame';
import { FakeContext2D, installImageData } from './fakeCanvas';

const C = 0xffff;
type Point = [number, number];

/** The lit pixels as [x, y], row by row. */
function lit(frame: OledFrame): Point[] {
  const out: Point[] = [];
  frame.fb.forEach((v, i) => {
    if (v !== 0) out.push([i % 128, Math.floor(i / 128)]);
  });
  return out;
}

function drawn(draw: (f: OledFrame) => void): Point[] {
  const frame = new OledFrame();
  draw(frame);
  return lit(frame);
}

const sorted = (points: Point[]): Point[] => [...points].sort((a, b) => a[1] - b[1] || a[0] - b[0]);
const around = (x0: number, y0: number, offsets: Point[]): Point[] => sorted(offsets.map(([dx, dy]) => [x0 + dx, y0 + dy]));
const column = (x: number, from: number, to: number): Point[] => Array.from({ length: to - from + 1 }, (_, i) => [x, from + i]);
const row = (y: number, from: number, to: number): Point[] => Array.from({ length: to - from + 1 }, (_, i) => [from + i, y]);

describe('single pixels', () => {
  it.each<[string, (f: OledFrame) => void, Point[]]>([
    ['pixelRaw past the right edge lands in the next row', (f) => f.pixelRaw(130, 5, C), [[2, 6]]],
    ['pixelRaw left of column 0 lands at the end of the row above', (f) => f.pixelRaw(-1, 1, C), [[127, 0]]],
    ['pixelRaw before the first pixel does nothing', (f) => f.pixelRaw(-1, 0, C), []],
    ['pixelRaw past the last row does nothing', (f) => f.pixelRaw(0, 128, C), []],
    ['pixelRaw truncates', (f) => f.pixelRaw(3.9, 2.7, C), [[3, 2]]],
    ['writePixel right of the frame does nothing', (f) => f.writePixel(128, 0, C), []],
    ['writePixel above the frame does nothing', (f) => f.writePixel(0, -1, C), []],
    ['writePixel truncates toward zero, not down', (f) => f.writePixel(-0.5, 3.99, C), [[0, 3]]],
    ['writePixel at the last pixel', (f) => f.writePixel(127.9, 127.9, C), [[127, 127]]],
    ['writePixel ignores a NaN coordinate', (f) => f.writePixel(Number.NaN, 3, C), []],
  ])('%s', (_, draw, expected) => {
    expect(drawn(draw)).toEqual(expected);
  });

  it('stores colours as their low 16 bits', () => {
    const frame = new OledFrame();
    frame.writePixel(1, 1, 0x1f800);
    frame.pixelRaw(2, 1, -1);
    expect(frame.bufRead(1, 1)).toBe(0xf800);
    expect(frame.bufRead(1, 2)).toBe(0xffff);
  });

  it('reads row first, then column, and 0 outside the frame memory', () => {
    const frame = new OledFrame();
    frame.writePixel(9, 5, 1234);
    frame.writePixel(127, 0, 77);
    expect(frame.bufRead(5, 9)).toBe(1234);
    expect(frame.bufRead(9, 5)).toBe(0);
    expect(frame.bufRead(128, 0)).toBe(0);
    expect(frame.bufRead(0, -1)).toBe(0);
    expect(frame.bufRead(1, -1)).toBe(77);
  });

  it('clears every pixel', () => {
    const frame = new OledFrame();
    frame.fillRect(0, 0, 128, 128, C);
    frame.clear();
    expect(lit(frame)).toEqual([]);
  });
});

describe('straight lines', () => {
  it.each<[string, (f: OledFrame) => void, Point[]]>([
    ['a negative height draws upwards', (f) => f.drawFastVLine(10, 10, -3, C), column(10, 8, 10)],
    ['a height of 0 draws nothing', (f) => f.drawFastVLine(10, 10, 0, C), []],
    ['a vertical line is cut at the bottom', (f) => f.drawFastVLine(4, 125, 9, C), column(4, 125, 127)],
    ['a vertical line off the frame draws nothing', (f) => f.drawFastVLine(128, 0, 5, C), []],
    ['a vertical line truncates its length', (f) => f.drawFastVLine(1, 1, 2.9, C), column(1, 1, 2)],
    ['a negative width draws leftwards', (f) => f.drawFastHLine(5, 7, -4, C), row(7, 2, 5)],
    ['a horizontal line is cut at the left', (f) => f.drawFastHLine(-3, 0, 5, C), row(0, 0, 1)],
    ['writeFastHLine is drawFastHLine', (f) => f.writeFastHLine(5, 7, -4, C), row(7, 2, 5)],
    ['both ends equal draws one pixel', (f) => f.drawLine(6, 6, 6, 6, C), [[6, 6]]],
    [
      'a shallow line steps once',
      (f) => f.drawLine(0, 0, 3, 1, C),
      [
        [0, 0],
        [1, 0],
        [2, 1],
        [3, 1],
      ],
    ],
    [
      'drawLine truncates its ends',
      (f) => f.drawLine(0.9, 0.9, 3.9, 1.2, C),
      [
        [0, 0],
        [1, 0],
        [2, 1],
        [3, 1],
      ],
    ],
    [
      'a steep line',
      (f) => f.drawLine(0, 0, 1, 3, C),
      [
        [0, 0],
        [0, 1],
        [1, 2],
        [1, 3],
      ],
    ],
    ['a vertical drawLine in either direction', (f) => f.drawLine(5, 8, 5, 6, C), column(5, 6, 8)],
    ['a horizontal drawLine in either direction', (f) => f.drawLine(9, 2, 6, 2, C), row(2, 6, 9)],
    [
      'a line leaving the frame keeps its inside part',
      (f) => f.drawLine(125, 0, 130, 5, C),
      [
        [125, 0],
        [126, 1],
        [127, 2],
      ],
    ],
    ['writeLine ignores endless coordinates', (f) => f.writeLine(0, 0, Number.POSITIVE_INFINITY, 3, C), []],
  ])('%s', (_, draw, expected) => {
    expect(sorted(drawn(draw))).toEqual(sorted(expected));
  });

  it('draws one pixel per step of the longer axis, the same whichever end comes first', () => {
    for (const [x0, y0, x1, y1] of [
      [3, 4, 40, 17],
      [90, 2, 10, 60],
      [0, 127, 127, 0],
    ]) {
      const forward = drawn((f) => f.drawLine(x0, y0, x1, y1, C));
      expect(forward).toHaveLength(Math.max(Math.abs(x1 - x0), Math.abs(y1 - y0)) + 1);
      expect(drawn((f) => f.drawLine(x1, y1, x0, y0, C))).toEqual(forward);
    }
  });

  it.each<[string, number, number, Point[]]>([
    [
      'flat',
      5,
      5,
      [
        [10, 5],
        [11, 5],
      ],
    ],
    [
      'one up',
      5,
      4,
      [
        [10, 5],
        [11, 4],
      ],
    ],
    [
      'one down',
      5,
      6,
      [
        [10, 5],
        [11, 6],
      ],
    ],
    ['four down: each column takes half, the middle row in both', 20, 24, [...column(10, 20, 22), ...column(11, 22, 24)]],
    ['four up', 24, 20, [...column(10, 22, 24), ...column(11, 20, 22)]],
    ['three down', 20, 23, [...column(10, 20, 21), ...column(11, 21, 23)]],
  ])('writeLineOnePixelWidthFast, %s', (_, y0, y1, expected) => {
    expect(sorted(drawn((f) => f.writeLineOnePixelWidthFast(10, y0, y1, C)))).toEqual(sorted(expected));
  });

  it('fills rectangles column by column, only on the frame', () => {
    expect(drawn((f) => f.fillRect(1, 1, 2, 3, C))).toHaveLength(6);
    expect(drawn((f) => f.fillRect(1, 1, 0, 3, C))).toEqual([]);
    expect(drawn((f) => f.fillRect(-1, 0, 2, 1, C))).toEqual([[0, 0]]);
    expect(drawn((f) => f.fillRect(126, 126, 9, 9, C))).toEqual([
      [126, 126],
      [127, 126],
      [126, 127],
      [127, 127],
    ]);
    expect(drawn((f) => f.fillRect(5, 5, 2, -2, C))).toEqual(sorted([...column(5, 4, 5), ...column(6, 4, 5)]));
  });
});

describe('circles and ellipses', () => {
  it('draws a circle of radius 0 as its centre only', () => {
    expect(drawn((f) => f.drawCircle(50, 60, 0, C))).toEqual([[50, 60]]);
  });

  /** Every sign and order of the given offsets. */
  const octants = (offsets: Point[]): Point[] => {
    const out = new Map<string, Point>();
    for (const [a, b] of offsets) {
      for (const [x, y] of [
        [a, b],
        [b, a],
      ]) {
        for (const [sx, sy] of [
          [1, 1],
          [1, -1],
          [-1, 1],
          [-1, -1],
        ])
          out.set(`${sx * x},${sy * y}`, [sx * x + 0, sy * y + 0]);
      }
    }
    return [...out.values()];
  };

  it.each<[number, Point[]]>([
    [
      2.7,
      octants([
        [0, 2],
        [1, 2],
      ]),
    ],
    [
      4,
      octants([
        [0, 4],
        [1, 4],
        [2, 3],
        [3, 3],
      ]),
    ],
  ])('draws a circle of radius %d by midpoint steps', (r, ring) => {
    expect(sorted(drawn((f) => f.drawCircle(20, 30, r, C)))).toEqual(around(20, 30, ring));
  });

  it('draws a circle symmetric in all eight directions, radius away at the four tips', () => {
    const points = drawn((f) => f.drawCircle(64, 64, 20, C)).map(([x, y]) => `${x - 64},${y - 64}`);
    const set = new Set(points);
    for (const p of points) {
      const [dx, dy] = p.split(',').map(Number);
      for (const [ex, ey] of [
        [-dx, dy],
        [dx, -dy],
        [dy, dx],
      ])
        expect(set.has(`${ex},${ey}`)).toBe(true);
    }
    expect(set.has('0,20') && set.has('20,0') && set.has('0,-20') && set.has('-20,0')).toBe(true);
  });

  it('fills a circle by rows', () => {
    expect(drawn((f) => f.fillCircle(10, 10, 0, C))).toEqual([[10, 10]]);
    expect(sorted(drawn((f) => f.fillCircle(10, 10, 1, C)))).toEqual(
      around(10, 10, [
        [0, -1],
        [-1, 0],
        [0, 0],
        [1, 0],
        [0, 1],
      ]),
    );
    expect(drawn((f) => f.fillCircle(64, 64, 2, C))).toHaveLength(1 + 3 + 5 + 3 + 1);
  });

  it('takes the radii of an ellipse as 8-bit numbers', () => {
    expect(drawn((f) => f.drawEllipse(64, 64, 300, 300, C))).toEqual(drawn((f) => f.drawEllipse(64, 64, 44, 44, C)));
    const xs = drawn((f) => f.drawEllipse(64, 64, 300, 10, C)).map(([x]) => x);
    expect([Math.min(...xs), Math.max(...xs)]).toEqual([20, 108]);
  });

  it.each<[string, number, number, Point[]]>([
    ['a flat ellipse of height 0 is a row', 3, 0, row(64, 61, 67)],
    ['an ellipse of width 0 is finished up and down', 0, 3, column(64, 61, 67)],
    ['an ellipse of radius 0 is its centre', 0, 0, [[64, 64]]],
  ])('%s', (_, a, b, expected) => {
    expect(sorted(drawn((f) => f.drawEllipse(64, 64, a, b, C)))).toEqual(sorted(expected));
  });

  it('draws an ellipse that reaches its radii and is symmetric about its centre', () => {
    const points = drawn((f) => f.drawEllipse(60.7, 50.2, 30, 12, C));
    const set = new Set(points.map(([x, y]) => `${x},${y}`));
    for (const [x, y] of points) expect(set.has(`${120 - x},${100 - y}`)).toBe(true);
    expect(set.has('90,50') && set.has('30,50') && set.has('60,38') && set.has('60,62')).toBe(true);
  });

  it('draws each quarter of a circle in its own corner; all four make the circle without its tips', () => {
    const quarter = (mask: number): Point[] => drawn((f) => f.circleQuarter(64, 64, 9, mask, C));
    const inCorner: Record<number, (x: number, y: number) => boolean> = {
      1: (x, y) => x <= 64 && y <= 64,
      2: (x, y) => x >= 64 && y <= 64,
      4: (x, y) => x >= 64 && y >= 64,
      8: (x, y) => x <= 64 && y >= 64,
    };
    for (const mask of [1, 2, 4, 8]) {
      expect(quarter(mask).length).toBeGreaterThan(0);
      expect(quarter(mask).every(([x, y]) => inCorner[mask](x, y))).toBe(true);
    }
    const tips = new Set(['64,55', '64,73', '55,64', '73,64']);
    const circle = drawn((f) => f.drawCircle(64, 64, 9, C)).filter(([x, y]) => !tips.has(`${x},${y}`));
    expect(quarter(15)).toEqual(circle);
  });
});

describe('filled triangles', () => {
  it.each<[string, number[], Point[]]>([
    ['all on one row: one run from the smallest to the largest x', [5, 10, 1, 10, 9, 10], row(10, 1, 9)],
    ['a flat top', [0, 0, 4, 0, 0, 4], [...row(0, 0, 4), ...row(1, 0, 3), ...row(2, 0, 2), ...row(3, 0, 1), [0, 4]]],
    ['a flat bottom', [2, 0, 0, 2, 4, 2], [[2, 0], ...row(1, 1, 3), ...row(2, 0, 4)]],
    ['truncated corners', [2.9, 0.5, 0.2, 2.9, 4.99, 2.1], [[2, 0], ...row(1, 1, 3), ...row(2, 0, 4)]],
  ])('%s', (_, [x0, y0, x1, y1, x2, y2], expected) => {
    expect(sorted(drawn((f) => f.fillTriangle(x0, y0, x1, y1, x2, y2, C)))).toEqual(sorted(expected));
  });

  it('matches row-by-row stepping with running sums, also for corners far off the frame', () => {
    // The stepping written out plainly, plotting every row, as a reference.
    function reference(frame: OledFrame, pts: number[]): void {
      let [x0, y0, x1, y1, x2, y2] = pts.map(Math.trunc);
      if (y0 > y1) [x0, y0, x1, y1] = [x1, y1, x0, y0];
      if (y1 > y2) [x2, y2, x1, y1] = [x1, y1, x2, y2];
      if (y0 > y1) [x0, y0, x1, y1] = [x1, y1, x0, y0];
      const hline = (a: number, b: number, y: number): void => {
        if (y < 0 || y > 127) return; // nothing of such a row lands on the frame
        if (a > b) [a, b] = [b, a];
        for (let x = a; x <= b; x++) frame.writePixel(x, y, C);
      };
      if (y0 === y2) return hline(Math.min(x0, x1, x2), Math.max(x0, x1, x2), y0);
      let sa = 0;
      let sb = 0;
      const last = y1 === y2 ? y1 : y1 - 1;
      let y = y0;
      for (; y <= last; y++, sa += x1 - x0, sb += x2 - x0) {
        hline(x0 + Math.trunc(sa / (y1 - y0)), x0 + Math.trunc(sb / (y2 - y0)), y);
      }
      sa = (x2 - x1) * (y - y1);
      sb = (x2 - x0) * (y - y0);
      for (; y <= y2; y++, sa += x2 - x1, sb += x2 - x0) {
        hline(x1 + Math.trunc(sa / (y2 - y1)), x0 + Math.trunc(sb / (y2 - y0)), y);
      }
    }
    let seed = 12345;
    const next = (): number => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return (seed % 500) - 200;
    };
    for (let i = 0; i < 120; i++) {
      const pts = [next(), next(), next(), next(), next(), next()];
      if (i % 3 === 0) pts[3] = pts[1];
      const expected = new OledFrame();
      reference(expected, pts);
      const actual = new OledFrame();
      actual.fillTriangle(pts[0], pts[1], pts[2], pts[3], pts[4], pts[5], C);
      const firstDifference = actual.fb.findIndex((v, at) => v !== expected.fb[at]);
      expect(firstDifference, `corners ${pts.join(',')}`).toBe(-1);
    }
  });

  it('draws the same triangle whatever the order of its corners', () => {
    const corners: Point[] = [
      [10, 3],
      [60, 40],
      [25, 90],
    ];
    const orders = [
      [0, 1, 2],
      [0, 2, 1],
      [1, 0, 2],
      [1, 2, 0],
      [2, 0, 1],
      [2, 1, 0],
    ];
    const pictures = orders.map((o) => drawn((f) => f.fillTriangle(...corners[o[0]], ...corners[o[1]], ...corners[o[2]], C)));
    for (const p of pictures) expect(p).toEqual(pictures[0]);
    expect(pictures[0].length).toBeGreaterThan(1500);
  });
});

describe('round rectangles and curves', () => {
  it('draws the LFO frame outline with closed, rounded corners', () => {
    const points = drawn((f) => f.drawRoundRect(0, 28, 63, 56, 3, C));
    const set = new Set(points.map(([x, y]) => `${x},${y}`));
    expect(points).toHaveLength(57 + 57 + 50 + 50 + 4 * 3);
    for (const p of ['2,28', '3,28', '59,28', '1,29', '0,30', '0,31', '0,80', '62,31', '62,80', '60,28', '61,29']) {
      expect(set.has(p), p).toBe(true);
    }
    for (const p of ['0,28', '1,28', '0,29', '62,28', '62,83']) expect(set.has(p), p).toBe(false);
  });

  it('plots 81 loose points of a curve, from its start to its end', () => {
    const frame = new OledFrame();
    const plot = vi.spyOn(frame, 'writePixel');
    frame.drawBezier(2, 81, 20, 38, 7.2, 47.6, C);
    expect(plot).toHaveBeenCalledTimes(81);
    expect(plot.mock.calls[0].slice(0, 2)).toEqual([2, 81]);
    expect(plot.mock.calls[80].slice(0, 2)).toEqual([20, 38]);
    const columns = new Set(drawn((f) => f.drawBezier(0, 0, 127, 127, 127, 0, C)).map(([x]) => x));
    expect(columns.size).toBeLessThan(128); // a long curve shows gaps
  });
});

describe('blit', () => {
  beforeAll(installImageData);

  it('converts every pixel through the colour table and puts the image at minus the offsets', () => {
    const frame = new OledFrame();
    frame.writePixel(64, 26, 65535);
    frame.writePixel(65, 26, 2016);
    frame.writePixel(127, 85, 31);
    const ctx = new FakeContext2D(64, 60);
    frame.blit(ctx.asContext(), 26, 64);
    expect(ctx.puts).toEqual([{ dx: -64, dy: -26 }]);
    expect(frame.img32[26 * 128 + 65]).toBe(OLED_LUT[2016]);
    expect(ctx.rgbaAt(0, 0)).toEqual([255, 255, 255, 255]);
    expect(ctx.rgbaAt(1, 0)).toEqual([0, 226, 0, 255]);
    expect(ctx.rgbaAt(63, 59)).toEqual([0, 131, 255, 255]);
    expect(ctx.rgbaAt(2, 0)).toEqual([0, 0, 0, 255]);
  });

  it('puts a whole frame at the canvas corner by default, reusing one image', () => {
    const frame = new OledFrame();
    const ctx = new FakeContext2D(128, 128);
    frame.blit(ctx.asContext());
    const first = frame.img;
    frame.fillRect(0, 0, 128, 128, 63488);
    frame.blit(ctx.asContext());
    expect(frame.img).toBe(first);
    expect(ctx.puts.map(({ dx, dy }) => [dx + 0, dy + 0])).toEqual([
      [0, 0],
      [0, 0],
    ]);
    expect(ctx.rgbaAt(127, 127)).toEqual([255, 0, 0, 255]);
  });
});
