import { beforeEach, describe, expect, it } from 'vitest';
import { drawAdsrShape } from '../../src/mirror/adsrShape';
import { drawEnvMonitor, envMonitorState } from '../../src/mirror/envMonitor';
import { LFO_SHAPES, lfoMonitorState, lfoShapeFor, paintLfoMonitor, pushLfoValues } from '../../src/mirror/lfoMonitor';
import type { MonitorImage } from '../../src/mirror/monitorInputs';
import { LEVEL_MARK } from '../../src/mirror/modMonitor';
import { mix565 } from '../../src/main/oledColor';
import { OledFrame } from '../../src/mirror/oledFrame';
import { MIRROR_PALETTE as P } from '../../src/mirror/palette';
import { image, isBlank, pixelsOf, rowPoints, rowsAt, span, tel } from './monitorFixture';
import type { TelemetryFrame } from '../../src/main/records';

/** One telemetry frame taken into the histories and drawn, as the page does on its arrival. */
function drawLfoMonitor(frame: OledFrame, image: MonitorImage | null, tel: TelemetryFrame): void {
  pushLfoValues(tel);
  paintLfoMonitor(frame, image, tel);
}

beforeEach(() => {
  lfoMonitorState.lfo1History.fill(0);
  lfoMonitorState.lfo2History.fill(0);
  envMonitorState.envHistory.fill(0);
  envMonitorState.envIndex = 0;
});

describe('LFO monitor', () => {
  it.each<[number, number, number]>([
    [0, 31, 1],
    [0, 63, 0],
    [1, 0, -1 + 1 / 64],
    [1, 127, 1],
    [2, 0, 1],
    [2, 127, 1 - 127 / 64],
    [3, 31, 0],
    [3, 63, 1],
    [3, 127, -1],
    [4, 63, -1],
    [4, 64, 1],
  ])('shape %i at k = %i is %f', (wave, k, value) => {
    expect(LFO_SHAPES[wave][k]).toBeCloseTo(value, 6);
  });

  it('random waves and damaged wave bytes picture the history', () => {
    const history = new Float32Array(128);
    expect([5, 6, 7, 255].map((w) => lfoShapeFor(w, history) === history)).toEqual([true, true, true, true]);
  });

  /** The rows of LFO1's column x for a frame at phase. */
  const lfo1Column = (phase: number, x: number, img: number[] | null = null): number[] => {
    const frame = new OledFrame();
    drawLfoMonitor(frame, img, tel({ lfo1_phase: phase }));
    return rowsAt(frame, x, P.DARK_RED);
  };

  it('scrolls the sine by one column per two phase steps and repeats every 256', () => {
    for (let x = 1; x < 60; x++) {
      expect(lfo1Column(2, x)).toEqual(lfo1Column(0, x + 1));
      expect(lfo1Column(256, x)).toEqual(lfo1Column(0, x));
    }
    expect(lfo1Column(0, 10)).not.toEqual(lfo1Column(0, 11));
  });

  it('stays inside its frame: the peaks stop one row short of rows 34 and 78', () => {
    const frame = new OledFrame();
    drawLfoMonitor(frame, image({ 38: 4, 40: 4 }), tel({ lfo1_phase: 40, lfo2_phase: 40 }));
    const rows = pixelsOf(frame, P.DARK_RED).map(([, y]) => y);
    expect([Math.min(...rows), Math.max(...rows)]).toEqual([35, 77]);
    expect(rowsAt(frame, 0, P.GREY_DARK)).toEqual(expect.arrayContaining(span(31, 80)));
    expect(rowsAt(frame, 127, P.GREY_DARK)).toEqual(expect.arrayContaining(span(31, 80)));
    expect(pixelsOf(frame, P.GREEN).every(([x]) => x >= 64)).toBe(true);
  });

  it('an S&H LFO shows the last 32 frames, oldest on the left', () => {
    const img = image({ 38: 5 });
    const frame = new OledFrame();
    const highColumns = (): number[] => span(0, 63).filter((x) => rowsAt(frame, x, P.DARK_RED).some((y) => y < 50));
    drawLfoMonitor(frame, img, tel({ lfo1: 127 }));
    // The newest four entries end the trace at the right (its last column lies under the frame's edge).
    expect(highColumns()).toEqual([61]);
    for (let i = 0; i < 31; i++) drawLfoMonitor(frame, img, tel());
    expect(highColumns()).toEqual([1, 2]);
    drawLfoMonitor(frame, img, tel());
    expect(highColumns()).toEqual([]);
    expect(pixelsOf(frame, P.DARK_RED)).toEqual(rowPoints(56, 1, 61));
  });

  it('treats both waves as sines without an image', () => {
    const none = new OledFrame();
    const sines = new OledFrame();
    drawLfoMonitor(none, null, tel({ lfo1_phase: 40, lfo2_phase: 90 }));
    drawLfoMonitor(sines, image({ 38: 0, 40: 0 }), tel({ lfo1_phase: 40, lfo2_phase: 90 }));
    expect(none.fb).toEqual(sines.fb);
  });
});

describe('ADSR shapes', () => {
  const draw = (n: number, adsr: number[]): OledFrame => {
    const frame = new OledFrame();
    drawAdsrShape(
      frame,
      image({ [42 + 4 * n]: adsr[0], [43 + 4 * n]: adsr[1], [44 + 4 * n]: adsr[2], [45 + 4 * n]: adsr[3] }),
      n,
    );
    return frame;
  };

  it('puts a dot at each corner: peak, decay end, sustain middle and release end', () => {
    // A 64 → a 18, D 64 → d 18, S 64 → h 21, R 127 → r 36.
    const frame = draw(1, [64, 64, 64, 127]);
    expect(frame.bufRead(38, 20)).toBe(P.DARK_RED);
    expect(frame.bufRead(60, 38)).toBe(P.OLIVE);
    expect(frame.bufRead(60, 63)).toBe(P.GREEN);
    expect(frame.bufRead(81, 125)).toBe(P.NAVY);
    // The sustain stretch between the dots, ending at column 89 where the release starts.
    expect(span(41, 60).every((x) => frame.bufRead(60, x) === P.WHITE)).toBe(true);
    expect(span(66, 89).every((x) => frame.bufRead(60, x) === P.WHITE)).toBe(true);
    expect(frame.bufRead(60, 91)).not.toBe(P.WHITE);
  });

  it('reads each envelope from its own four bytes', () => {
    const img = image({ 42: 10, 43: 20, 44: 30, 45: 40, 46: 127, 47: 0, 48: 127, 49: 0, 50: 0, 51: 127, 52: 0, 53: 127 });
    const shapes = [0, 1, 2].map((n) => {
      const frame = new OledFrame();
      drawAdsrShape(frame, img, n);
      return frame.fb.join();
    });
    expect(new Set(shapes).size).toBe(3);
  });

  it('an attack of 0 is a vertical line at column 2', () => {
    expect(rowsAt(draw(0, [0, 64, 64, 64]), 2, P.WHITE)).toEqual(expect.arrayContaining(span(41, 78)));
  });

  it('a sustain of 127 makes the decay a straight line on the top row', () => {
    const frame = draw(0, [0, 127, 127, 64]);
    // Decay from the peak at column 2 to column 38, then the sustain to 89, all on row 38 between the dots.
    expect([...span(5, 35), ...span(41, 60), ...span(66, 89)].every((x) => frame.bufRead(38, x) === P.WHITE)).toBe(true);
  });

  it('a sustain of 2 or less makes the release a straight line on the bottom row', () => {
    for (const s of [0, 2]) {
      const frame = draw(2, [64, 64, s, 127]);
      expect(span(92, 122).every((x) => frame.bufRead(81, x) === P.WHITE)).toBe(true);
    }
  });

  it('stays black without an image', () => {
    const frame = new OledFrame();
    frame.writePixel(1, 1, 1);
    drawAdsrShape(frame, null, 0);
    expect(isBlank(frame)).toBe(true);
  });
});

describe('envelope follower monitor', () => {
  it('ends the trace with the newest value at column 121 and shows it on the meter', () => {
    const frame = new OledFrame();
    drawEnvMonitor(frame, tel({ env: 127 }));
    expect(frame.bufRead(38, 121)).toBe(P.WHITE);
    expect(span(122, 127).map((x) => frame.bufRead(38, x))).toEqual(new Array(6).fill(LEVEL_MARK));
    expect(span(0, 119).every((x) => frame.bufRead(70, x) === P.WHITE)).toBe(true);
    expect(rowsAt(frame, 124, P.GREY_DARKEST)).toEqual(span(39, 69));
  });

  it('scrolls the values and the grid left by one column per frame', () => {
    const frame = new OledFrame();
    drawEnvMonitor(frame, tel({ env: -127 }));
    drawEnvMonitor(frame, tel());
    // −1 sits on row 102, below the shown band, one column further left each frame.
    expect(rowsAt(frame, 120, P.WHITE)).toContain(102);
    // envIndex 2: grid lines at (122 − 2 − 32k) mod 128.
    for (const x of [120, 88, 56, 24]) {
      const shade = mix565(P.GREY_DARKEST, P.GREY_DARK, (x / 127) ** 2);
      expect(rowsAt(frame, x, shade)).toEqual(expect.arrayContaining(span(37, 69)));
    }
  });

  it('takes out-of-range and missing values without throwing', () => {
    const frame = new OledFrame();
    expect(() => {
      drawEnvMonitor(frame, tel({ env: 1e12 }));
      drawEnvMonitor(frame, { ...tel(), env: Number.NaN });
      drawEnvMonitor(frame, {} as never);
    }).not.toThrow();
    expect(envMonitorState.envIndex).toBe(3);
  });
});
