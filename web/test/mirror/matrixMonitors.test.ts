import { describe, expect, it } from 'vitest';
import { drawHardsyncMonitor } from '../../src/mirror/hardsyncMonitor';
import { drawModMonitor, LEVEL_MARK } from '../../src/mirror/modMonitor';
import { MOD_MONITOR_DESTS, ModTrace } from '../../src/mirror/modTrace';
import { bipolarAmount, curveAmount, modSum } from '../../src/mirror/modulation';
import { drawMorphMonitor } from '../../src/mirror/morphMonitor';
import { mix565 } from '../../src/main/oledColor';
import { OledFrame } from '../../src/mirror/oledFrame';
import { MIRROR_PALETTE as P } from '../../src/mirror/palette';
import { morphTableFor } from '../../src/mirror/waveTables';
import { image, isBlank, pixelsOf, rowPoints, rowsAt, span, tel, type Point } from './monitorFixture';

const dest = (name: string) => MOD_MONITOR_DESTS.find((d) => d.name === name)!;

/** Runs a trace monitor for `frames` telemetry frames and returns its frame. */
function runTrace(name: string, img: number[] | null, frames: number, t = tel()): { frame: OledFrame; trace: ModTrace } {
  const frame = new OledFrame();
  const trace = new ModTrace(dest(name));
  for (let i = 0; i < frames; i++) drawModMonitor(frame, img, trace, t);
  return { frame, trace };
}

describe('modulation formulas', () => {
  it.each([
    [63, 0],
    [0, -1],
    [127, 1],
    [64, 1 / 127],
  ])('bipolarAmount(%i) is %f', (v, amount) => {
    expect(bipolarAmount(v)).toBeCloseTo(amount, 10);
  });

  it('curveAmount runs from 0 to 1 along an exponential and clamps outside', () => {
    expect([curveAmount(0), curveAmount(1), curveAmount(-1), curveAmount(2)]).toEqual([0, 1, 0, 1]);
    expect(curveAmount(0.5)).toBeCloseTo((Math.exp(2.5) - 1) / (Math.exp(5) - 1), 12);
  });

  it('modSum weighs ADSR and ENV fully and the LFOs by half', () => {
    const img = image({ 70: 127, 71: 127, 72: 127, 73: 0 });
    expect(modSum(img, 70, tel({ adsr: 255 }))).toBeCloseTo(1, 10);
    expect(modSum(img, 70, tel({ lfo1: 127, lfo2: -127 }))).toBeCloseTo(0, 10);
    expect(modSum(img, 70, tel({ lfo1: 127 }))).toBeCloseTo(0.5, 10);
    expect(modSum(img, 70, tel({ env: 127 }))).toBeCloseTo(-1, 10);
    // A short image counts its bipolar bytes as neutral.
    expect(modSum([], 70, tel({ adsr: 255, env: 127 }))).toBe(0);
  });

  it('the meters mark their level in red moved a fifth towards blue', () => {
    expect(LEVEL_MARK).toBe(49254);
    expect(mix565(P.RED, P.BLUE, 0.2)).toBe(LEVEL_MARK);
  });
});

describe('trace monitors', () => {
  it.each<[string, Record<number, number>, number]>([
    ['A PITCH', {}, 55],
    ['B PITCH', {}, 55],
    ['A VOL', { 4: 64 }, 53],
    ['B VOL', { 11: 127 }, 38],
    ['A VOL', { 4: 0 }, 70],
  ])('%s with neutral amounts and bytes %j lies on row %i, with its base mark there', (name, bytes, row) => {
    const { frame } = runTrace(name, image(bytes), 130);
    expect(pixelsOf(frame, P.WHITE)).toEqual(rowPoints(row, 1, 116));
    // Meter: base mark and level mark on the same row, covered by the level.
    expect(span(117, 122).map((x) => frame.bufRead(row, x))).toEqual(new Array(6).fill(LEVEL_MARK));
    expect(rowsAt(frame, 120, P.GREY_DARK)).toEqual([38, 71].filter((y) => y !== row));
    expect(span(123, 127).every((x) => rowsAt(frame, x, 0).length === 128)).toBe(true);
  });

  it('an ADSR amount of 64 moves a pitch trace at full ADSR; 63 does not', () => {
    const full = tel({ adsr: 255 });
    expect(pixelsOf(runTrace('A PITCH', image({ 62: 63 }), 130, full).frame, P.WHITE)).toEqual(rowPoints(55, 1, 116));
    expect(pixelsOf(runTrace('A PITCH', image({ 62: 64 }), 130, full).frame, P.WHITE)).toEqual(rowPoints(54, 1, 116));
  });

  it('LFO amounts act along the curve on pitch and directly on volume', () => {
    const lfo = tel({ lfo1: 127 });
    // Amount 100: on pitch curveAmount(100/127) ≈ 0.341 lifts the trace 5 rows from 55 (directly it would be 13).
    expect(rowsAt(runTrace('A PITCH', image({ 63: 100 }), 130, lfo).frame, 60, P.WHITE)).toEqual([49]);
    // On volume 0 the full 100/127 counts: 70 − 32 · 0.787.
    expect(rowsAt(runTrace('A VOL', image({ 55: 100 }), 130, lfo).frame, 60, P.WHITE)).toEqual([44]);
  });

  it('starts at the right edge after a reset: the first frame draws no segment, the second one', () => {
    const frame = new OledFrame();
    const trace = new ModTrace(dest('A PITCH'));
    drawModMonitor(frame, image(), trace, tel());
    expect(pixelsOf(frame, P.WHITE)).toEqual([]);
    drawModMonitor(frame, image(), trace, tel());
    expect(pixelsOf(frame, P.WHITE)).toEqual([[116, 55]]);
    for (let i = 0; i < 50; i++) drawModMonitor(frame, image(), trace, tel());
    expect(pixelsOf(frame, P.WHITE)).toEqual(rowPoints(55, 117 - 51, 116));
    trace.reset();
    expect([trace.idx, trace.dispCnt, trace.init, trace.buf.every((v) => v === 48)]).toEqual([117, 0, true, true]);
    drawModMonitor(frame, image(), trace, tel());
    expect(pixelsOf(frame, P.WHITE)).toEqual([]);
  });

  it('rests a volume trace at 0 and any other at 48', () => {
    expect(new ModTrace(dest('B VOL')).buf.every((v) => v === 0)).toBe(true);
    expect(new ModTrace(dest('MORPH')).buf.every((v) => v === 48)).toBe(true);
  });

  it('the grid moves left with the trace and fades towards the left edge', () => {
    const { frame, trace } = runTrace('A PITCH', image(), 1);
    // idx 118: lines at (228 − 118 − 32k) mod 128 = 110, 78, 46, 14.
    expect(trace.idx).toBe(118);
    for (const x of [110, 78, 46, 14]) {
      const shade = mix565(P.GREY_DARKEST, P.GREY_DARK, (x / 127) ** 2);
      expect(rowsAt(frame, x, shade)).toEqual(span(38, 71).filter((y) => y !== 55));
    }
  });

  it('without an image clears the frame and does not advance', () => {
    const { frame, trace } = runTrace('A PITCH', null, 3);
    expect(isBlank(frame)).toBe(true);
    expect([trace.idx, trace.dispCnt]).toEqual([117, 0]);
  });
});

describe('HARDSYNC monitor', () => {
  const draw = (bytes: Record<number, number>, t = tel()): OledFrame => {
    const frame = new OledFrame();
    drawHardsyncMonitor(frame, image(bytes), t);
    return frame;
  };
  const whiteMark = (frame: OledFrame): number[] => span(0, 127).filter((x) => rowsAt(frame, x, P.WHITE).length === 5);

  it.each<[string, Record<number, number>, number]>([
    ['setting 0', { 5: 0 }, 31],
    ['setting 127', { 5: 127 }, 127],
    ['setting 0 with full ADSR modulation', { 5: 0, 70: 127 }, 127],
    ['setting 127 with full negative ADSR modulation', { 5: 127, 70: 0 }, 31],
  ])('%s puts the ratio mark at x %i', (_, bytes, x) => {
    const frame = draw(bytes, tel({ adsr: 255 }));
    expect(whiteMark(frame)).toEqual([x]);
    expect(rowsAt(frame, x, P.WHITE)).toEqual(span(77, 81));
  });

  it('reads the cycle at twice the column at ratio 1 and eight times at ratio 4', () => {
    const sine = 3;
    const one = draw({ 2: sine, 5: 0 });
    const four = draw({ 2: sine, 5: 127 });
    // One cycle across: the sine's lowest point (value +1, drawn lowest) is at column 32.
    expect(
      Math.max(
        ...pixelsOf(one, P.GREY_LIGHT)
          .filter(([, y]) => y < 77)
          .map(([, y]) => y),
      ),
    ).toBe(72);
    expect(rowsAt(one, 32, P.GREY_LIGHT).filter((y) => y < 77)).toContain(72);
    // Four cycles: the lowest point also comes at column 8 and 40.
    for (const x of [8, 40, 72, 104]) expect(rowsAt(four, x, P.GREY_LIGHT).filter((y) => y < 77)).toContain(72);
  });

  it('draws a flat line on row 55 for a wave without a basic cycle', () => {
    for (const wave of [20, 99, 200]) {
      const frame = draw({ 2: wave });
      expect(pixelsOf(frame, P.GREY_LIGHT).filter(([, y]) => y < 77)).toEqual(rowPoints(55, 0, 127));
    }
  });

  it('fills the bar up to the setting, with ticks and marks', () => {
    const frame = draw({ 5: 0 });
    const bar = (x: number, colour: number): number[] => rowsAt(frame, x, colour).filter((y) => y >= 77);
    expect(bar(10, P.GREY_LIGHT)).toEqual([78, 79, 80]);
    expect(bar(50, P.GREY)).toEqual([78, 79, 80]);
    expect(bar(40, P.GREY_DARK)).toEqual([78, 79, 80]);
    expect(bar(0, P.GREY_LIGHT)).toEqual(span(77, 81));
    expect(bar(64, P.GREY)).toEqual(span(77, 81));
    const full = draw({ 5: 127 });
    expect(rowsAt(full, 96, P.GREY_LIGHT).filter((y) => y >= 77)).toEqual(span(77, 81));
  });

  it('stays black without an image', () => {
    const frame = new OledFrame();
    frame.writePixel(1, 1, 5);
    drawHardsyncMonitor(frame, null, tel());
    expect(isBlank(frame)).toBe(true);
  });
});

describe('MORPH monitor', () => {
  const draw = (bytes: Record<number, number>, t = tel()): OledFrame => {
    const frame = new OledFrame();
    drawMorphMonitor(frame, image(bytes), t);
    return frame;
  };

  it('at position 63 draws frame 63 alone in white', () => {
    const wave = 21;
    const frame = draw({ 2: wave, 6: 127 });
    const steps = morphTableFor(wave)!.steps;
    for (let x = 0; x < 128; x++) {
      const y = Math.trunc((steps[63][x] / 127 + 1) * 5.5 + 69 - 31.5);
      expect(frame.bufRead(y, x)).toBe(P.WHITE);
    }
  });

  it('draws flat layers for a wave without a morph table, each darker and higher', () => {
    for (const wave of [0, 19, 50, 255]) {
      const frame = draw({ 2: wave, 6: 0 });
      for (let f = 63; f >= 3; f -= 4) {
        const shade = mix565(P.GREY_DARK, P.GREY_DARKEST, f / 63);
        expect(pixelsOf(frame, shade).filter(([, y]) => y === Math.trunc(73.5 - f / 2))).toHaveLength(128);
      }
      expect(pixelsOf(frame, P.WHITE).filter(([, y]) => y < 83)).toEqual(rowPoints(74, 0, 127));
    }
  });

  it('marks the setting and the modulated position on the bar', () => {
    const bar = (frame: OledFrame): Point[] => [
      ...pixelsOf(frame, P.GREY).filter(([, y]) => y >= 83),
      ...pixelsOf(frame, P.WHITE).filter(([, y]) => y >= 83),
    ];
    expect(bar(draw({ 2: 21, 6: 127 }))).toEqual([
      [127, 83],
      [127, 84],
      [125, 83],
      [126, 83],
      [125, 84],
      [126, 84],
    ]);
    // Setting 40 moved by a full LFO1 at amount 127: position 63 · (40/127 + 0.5) ≈ 51.3.
    expect(bar(draw({ 2: 21, 6: 40, 75: 127 }, tel({ lfo1: 127 })))).toEqual([
      [39, 83],
      [40, 83],
      [39, 84],
      [40, 84],
      [101, 83],
      [102, 83],
      [101, 84],
      [102, 84],
    ]);
    expect(rowsAt(draw({ 2: 21 }), 64, P.GREY_DARKEST).filter((y) => y >= 83)).toEqual([83, 84]);
  });

  it('stays black without an image', () => {
    const frame = new OledFrame();
    drawMorphMonitor(frame, null, tel({ adsr: 255 }));
    expect(isBlank(frame)).toBe(true);
  });
});
