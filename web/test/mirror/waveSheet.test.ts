import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { WAVE_NAMES } from '../../src/main/preset/valueLists';
import { OledFrame } from '../../src/mirror/oledFrame';
import { FakeContext2D, installImageData } from './fakeCanvas';
import { drawWave, drawWaveSheet, SHEET_BAND_HEIGHT, SHEET_BAND_TOP } from './waveSheet';

// The page the end-to-end test photographs; here it is checked before it gets there.
describe('wave sheet', () => {
  beforeAll(installImageData);
  afterEach(() => {
    vi.restoreAllMocks();
    document.body.innerHTML = '';
  });

  it('draws every wave inside its band, none of them empty', () => {
    const frame = new OledFrame();
    WAVE_NAMES.forEach((name, index) => {
      drawWave(frame, index);
      const rows = new Set<number>();
      frame.fb.forEach((v, i) => {
        if (v) rows.add(Math.floor(i / 128));
      });
      expect(rows.size, `${index} ${name}`).toBeGreaterThan(4);
      expect(Math.min(...rows), `${index} ${name}`).toBeGreaterThanOrEqual(SHEET_BAND_TOP);
      expect(Math.max(...rows), `${index} ${name}`).toBeLessThan(SHEET_BAND_TOP + SHEET_BAND_HEIGHT);
    });
  });

  it('puts one labelled canvas per wave on the page and blits each', () => {
    const contexts: FakeContext2D[] = [];
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(function (this: HTMLCanvasElement) {
      const ctx = new FakeContext2D(this.width, this.height);
      contexts.push(ctx);
      return ctx.asContext();
    } as unknown as typeof HTMLCanvasElement.prototype.getContext);
    expect(drawWaveSheet(document.body)).toBe(100);
    expect(document.querySelectorAll('canvas[data-wave]')).toHaveLength(100);
    expect(document.body.textContent).toContain('40.TORNWICK');
    expect(document.body.textContent).toContain('100.USER SMP 10');
    expect(contexts).toHaveLength(100);
    for (const ctx of contexts) expect(ctx.puts).toEqual([{ dx: -0, dy: -SHEET_BAND_TOP }]);
  });
});
