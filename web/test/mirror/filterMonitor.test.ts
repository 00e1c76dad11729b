import { describe, expect, it } from 'vitest';
import {
  cutoffCurve,
  drawFilterMonitor,
  drawVowelLabels,
  FILTER_MOD_DEPTH,
  filterCurvePos,
} from '../../src/mirror/filterMonitor';
import type { MirrorPanel } from '../../src/mirror/mirrorPanel';
import { OledFrame } from '../../src/mirror/oledFrame';
import { MIRROR_PALETTE as P } from '../../src/mirror/palette';
import { image, isBlank, pixelsOf, rowPoints, rowsAt, span, tel } from './monitorFixture';

/** The cutoff fraction whose static frequency is hz. */
const cutoffFor = (hz: number): number => Math.log((((hz - 20) / 10526) * 11980 + 20) / 20) / Math.log(600);
const axis = (hz: number): number => Math.log10(((hz - 20) / 10526) * 5273) / Math.log10(5273);

function draw(
  bytes: Record<number, number>,
  t = tel(),
  colour: number = P.OLIVE,
  markers = true,
): { frame: OledFrame; type: number } {
  const frame = new OledFrame();
  const type = drawFilterMonitor(frame, image(bytes), t, colour, markers);
  return { frame, type };
}

describe('filter axis', () => {
  it('maps the cutoff scale and its shifts onto 0..1', () => {
    expect(cutoffCurve(0)).toBe(0);
    expect(cutoffCurve(1)).toBeCloseTo(1, 12);
    expect(FILTER_MOD_DEPTH).toBeCloseTo(108.51, 2);
    expect(filterCurvePos(0, 0, 0)).toBe(0);
    expect(filterCurvePos(1, 0, 0)).toBe(1);
    const c = cutoffFor(1000);
    expect(filterCurvePos(c, 0, 0)).toBeCloseTo(axis(1000), 10);
    // +12 semitones doubles the frequency; −12 halves it.
    expect(filterCurvePos(c, 0, 12)).toBeCloseTo(axis(2000), 10);
    expect(filterCurvePos(c, 0, -12)).toBeCloseTo(axis(500), 10);
    // Past the top of the scale: the right edge; full key tracking: the left edge.
    expect(filterCurvePos(c, 0, 60)).toBe(1);
    expect([0, 0.3, 1].map((cut) => filterCurvePos(cut, 1, 0))).toEqual([0, 0, 0]);
  });
});

describe('filter monitor', () => {
  it('without an image clears the frame and returns type 0', () => {
    const frame = new OledFrame();
    frame.writePixel(3, 3, 9);
    expect(drawFilterMonitor(frame, null, tel(), P.OLIVE, true)).toBe(0);
    expect(isBlank(frame)).toBe(true);
  });

  it('NO FILTER shows only the grey pass-band line', () => {
    const { frame, type } = draw({ 16: 0, 17: 80, 18: 100 }, tel({ adsr: 255, lfo1: 100, env: -50 }));
    expect(type).toBe(0);
    expect(frame.fb.filter((v) => v !== 0 && v !== P.GREY_DARK)).toHaveLength(0);
    expect(pixelsOf(frame, P.GREY_DARK)).toEqual(rowPoints(50, 0, 127));
  });

  it.each<[number, string]>([
    [1, 'left'],
    [2, 'left'],
    [6, 'left'],
    [7, 'left'],
    [3, 'right'],
    [4, 'right'],
    [5, 'none'],
  ])('type %i draws its pass band on the %s', (type, side) => {
    const { frame } = draw({ 16: type, 17: 64, 18: 0 });
    expect([frame.bufRead(50, 0) !== 0, frame.bufRead(50, 127) !== 0]).toEqual([side === 'left', side === 'right']);
  });

  it('the 6 dB slopes ignore the resonance; the others raise their peak with it', () => {
    for (const type of [1, 3]) {
      expect(draw({ 16: type, 17: 64, 18: 127 }).frame.fb).toEqual(draw({ 16: type, 17: 64, 18: 0 }).frame.fb);
    }
    for (const type of [2, 4, 5, 6, 7]) {
      // The cutoff dot sits on the peak: row 74 − 24 without resonance, 74 − 36 with full resonance.
      const S = Math.trunc((105 * filterCurvePos(64 / 127, 0, 0) * 127) / 127);
      expect(rowsAt(draw({ 16: type, 17: 64, 18: 0 }).frame, S, P.OLIVE)).toContain(52);
      expect(rowsAt(draw({ 16: type, 17: 64, 18: 127 }).frame, S, P.OLIVE)).toContain(40);
    }
  });

  it('draws the shape at the modulated cutoff in white, further right for a positive modulation', () => {
    const whiteLeft = (t = tel()): number =>
      Math.min(...pixelsOf(draw({ 16: 3, 17: 40, 78: 127 }, t).frame, P.WHITE).map(([x]) => x));
    expect(whiteLeft(tel({ adsr: 128 }))).toBeGreaterThan(whiteLeft());
    // Without modulation the white shape covers the static one: only the cutoff dot's outline stays olive.
    const { frame } = draw({ 16: 3, 17: 40 });
    const S = Math.trunc(105 * filterCurvePos(40 / 127, 0, 0));
    const olive = pixelsOf(frame, P.OLIVE);
    expect(olive.length).toBeGreaterThan(0);
    expect(olive.every(([x, y]) => Math.abs(x - S) <= 2 && Math.abs(y - 50) <= 2)).toBe(true);
  });

  it('the ADSR-mix marker sits on the cutoff dot at mix 63 and moves to an end otherwise; only with markers', () => {
    expect(pixelsOf(draw({ 16: 2, 17: 64, 19: 63 }).frame, P.NAVY)).toEqual([]);
    const toTop = draw({ 16: 2, 17: 64, 19: 127 }).frame;
    // Mix +1 moves it to the right end (column 105), on the peak row 50 of a resonance-free curve.
    expect(rowsAt(toTop, 105, P.NAVY)).toEqual([48, 52]);
    expect(pixelsOf(draw({ 16: 2, 17: 64, 19: 127 }, tel(), P.GREY_DARK, false).frame, P.NAVY)).toEqual([]);
  });

  it('a formant type returns its type and shows the cutoff triangle and the modulated position', () => {
    for (const type of [8, 9, 10]) {
      const { frame, type: shown } = draw({ 16: type, 17: 0, 19: 0 }, tel(), P.GREY_DARK, false);
      expect(shown).toBe(type);
      expect(pixelsOf(frame, P.NAVY)).toEqual([]);
      expect(rowsAt(frame, 12, P.WHITE)).toEqual(span(68, 71));
      // The triangle under the white position line at column 12.
      const triangle = [...rowPoints(68, 12, 12), ...rowPoints(69, 11, 13), ...rowPoints(70, 10, 14), ...rowPoints(71, 9, 15)];
      expect(pixelsOf(frame, P.GREY_DARK)).toEqual(triangle.filter(([x]) => x !== 12));
    }
    // Markers on: the mix marker at the left end for a negative mix.
    const marked = draw({ 16: 9, 17: 127, 19: 0 }).frame;
    expect(rowsAt(marked, 12, P.NAVY)).toEqual(span(68, 71));
    // A full positive modulation moves the white line to the right end, linearly.
    const moved = draw({ 16: 9, 17: 0, 78: 127 }, tel({ adsr: 255 })).frame;
    expect(rowsAt(moved, 118, P.WHITE)).toEqual(span(68, 71));
  });

  it('an out-of-range type byte counts as a formant; a huge modulation stays on the frame', () => {
    expect(draw({ 16: 200 }).type).toBe(200);
    const { frame } = draw({ 16: 2, 17: 64, 78: 127, 81: 127 }, tel({ adsr: 1e9, env: 1e9 }));
    expect(pixelsOf(frame, P.WHITE).length).toBeGreaterThan(0);
  });
});

describe('vowel labels', () => {
  it('writes U O A E I at frame row 58 after the blit', () => {
    const calls: unknown[][] = [];
    const ctx = {
      fillStyle: '',
      font: '',
      textBaseline: '',
      fillText: (...args: unknown[]) => calls.push([...args, ctx.fillStyle, ctx.font, ctx.textBaseline]),
    };
    drawVowelLabels({ ctx: ctx as unknown as CanvasRenderingContext2D, sy: 36, sx: 0, oled: new OledFrame() } as MirrorPanel);
    expect(calls).toEqual(['U', 'O', 'A', 'E', 'I'].map((v, i) => [v, 10 + 24 * i, 22, '#fff', '9px sans-serif', 'alphabetic']));
  });
});
