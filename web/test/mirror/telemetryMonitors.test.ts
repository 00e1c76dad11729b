import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { onTelemFrame as heardTelemFrame } from '../../src/main/pedal/hidListeners';
import { envMonitorState } from '../../src/mirror/envMonitor';
import { initMirror } from '../../src/mirror/initMirror';
import { lfoMonitorState } from '../../src/mirror/lfoMonitor';
import { monitorPanels } from '../../src/mirror/monitorPanels';
import { rgb565ToRgb } from '../../src/main/oledColor';
import { MIRROR_PALETTE as P } from '../../src/mirror/palette';
import { drawAdsrShapes, onTelemFrame, resetModMonitors } from '../../src/mirror/telemetryMonitors';
import { installImageData } from './fakeCanvas';
import { addMonitorCanvases, type TextContext2D } from './monitorCanvases';
import { image, tel } from './monitorFixture';

let ctxs: Map<string, TextContext2D>;

function setUp(leaveOut: string[] = []): void {
  document.body.innerHTML = '';
  ctxs = addMonitorCanvases(leaveOut);
  lfoMonitorState.lfo1History.fill(0);
  lfoMonitorState.lfo2History.fill(0);
  envMonitorState.envHistory.fill(0);
  envMonitorState.envIndex = 0;
  monitorPanels.monitorImage = null;
  initMirror();
}

const ctx = (id: string): TextContext2D => ctxs.get(id)!;

/** Canvas pixels shown in the RGB565 colour c. */
function shown(id: string, c: number): Array<[number, number]> {
  const [r, g, b] = rgb565ToRgb(c);
  const canvas = ctx(id);
  const out: Array<[number, number]> = [];
  for (let y = 0; y < canvas.height; y++) {
    for (let x = 0; x < canvas.width; x++) {
      const [pr, pg, pb, pa] = canvas.rgbaAt(x, y);
      if (pa === 255 && pr === r && pg === g && pb === b) out.push([x, y]);
    }
  }
  return out;
}

const isBlack = (id: string): boolean => {
  const canvas = ctx(id);
  return canvas.puts.length > 0 && shown(id, 0).length === canvas.width * canvas.height;
};

/** Ids of the canvases that got a new picture while `run` ran. */
function redrawn(run: () => void): string[] {
  const before = new Map([...ctxs].map(([id, c]) => [id, c.puts.length]));
  run();
  return [...ctxs].filter(([id, c]) => c.puts.length > before.get(id)!).map(([id]) => id);
}

const MATRIX = [0, 1, 2, 3, 4, 5, 6].map((n) => `mod-canvas-${n}`);
const TRACES = ['mod-canvas-0', 'mod-canvas-1', 'mod-canvas-4', 'mod-canvas-5'];

describe('telemetry monitors on the editor cards', () => {
  beforeAll(installImageData);
  beforeEach(() => setUp());

  it('draws every frame the connect flow hears', () => {
    heardTelemFrame(tel({ env: 64 }));
    expect(shown('env-canvas', P.WHITE)).toContainEqual([121, Math.trunc(70 - (32 * 64) / 127) - 34]);
  });

  it('before the editor hands over a buffer: preset monitors black, LFOs as sines, the follower drawn', () => {
    onTelemFrame(tel({ env: 64 }));
    for (const id of ['adsr-canvas-0', 'adsr-canvas-1', 'adsr-canvas-2', 'filter-curve', ...MATRIX]) {
      expect(isBlack(id), id).toBe(true);
    }
    expect(shown('lfo-canvas-0', P.DARK_RED).length).toBeGreaterThan(40);
    expect(shown('lfo-canvas-1', P.GREEN).length).toBeGreaterThan(40);
    // The follower's newest value: column 121, row 70 − 32 · 64/127 of the frame, 34 rows up on the canvas.
    expect(shown('env-canvas', P.WHITE)).toContainEqual([121, Math.trunc(70 - (32 * 64) / 127) - 34]);
  });

  it('pictures the handed-over buffer: shapes at once, traces at their rest rows after some frames', () => {
    const img = image({ 4: 127, 42: 64, 43: 64, 44: 64, 45: 64, 16: 2, 17: 80 });
    drawAdsrShapes(img);
    expect(shown('adsr-canvas-0', P.WHITE).length).toBeGreaterThan(50);
    for (let i = 0; i < 5; i++) onTelemFrame(tel());
    // Frame row 55 (no modulation) is canvas row 19; OSC A VOL 127 rests on frame row 38, canvas row 2.
    expect(shown('mod-canvas-0', P.WHITE)).toContainEqual([116, 19]);
    expect(shown('mod-canvas-1', P.WHITE)).toContainEqual([116, 2]);
    expect(shown('filter-curve', P.OLIVE).length).toBeGreaterThan(0);
    expect(shown('mod-canvas-6', P.GREY_DARK).length).toBeGreaterThan(0);
  });

  it('does no drawing for a monitor whose picture would not change', () => {
    const img = image({ 2: 21, 16: 2, 17: 80, 38: 0, 40: 5 });
    drawAdsrShapes(img);
    onTelemFrame(tel());
    // Only the scrolling pictures move with an unchanged frame (LFO2 on S&H sees the same value again).
    expect(redrawn(() => onTelemFrame(tel()))).toEqual([...TRACES, 'env-canvas']);
    // A changed value shown by LFO2's history redraws the LFO canvases; the phase of a fixed shape as well.
    expect(redrawn(() => onTelemFrame(tel({ lfo2: 50 })))).toEqual(['lfo-canvas-0', 'lfo-canvas-1', ...TRACES, 'env-canvas']);
    expect(redrawn(() => onTelemFrame(tel({ lfo2: 50, lfo1_phase: 9 })))).toContain('lfo-canvas-0');
    // The editor changes a byte of its buffer in place: the filter monitors follow at the next frame.
    img[17] = 90;
    expect(redrawn(() => onTelemFrame(tel({ lfo2: 50, lfo1_phase: 9 })))).toEqual([
      'lfo-canvas-0',
      'lfo-canvas-1',
      ...TRACES.slice(0, 2),
      ...TRACES.slice(2),
      'mod-canvas-6',
      'env-canvas',
      'filter-curve',
    ]);
    // HARDSYNC and MORPH move with their own modulation only.
    img[70] = 127;
    img[74] = 127;
    expect(redrawn(() => onTelemFrame(tel({ lfo2: 50, lfo1_phase: 9, adsr: 100 })))).toEqual(
      expect.arrayContaining(['mod-canvas-2', 'mod-canvas-3']),
    );
    // An ADSR byte changed in place redraws that shape only.
    img[47] = 10;
    expect(redrawn(() => drawAdsrShapes(img))).toEqual(['adsr-canvas-1']);
    expect(redrawn(() => drawAdsrShapes(img))).toEqual([]);
  });

  it('writes the vowel letters over both filter monitors for a formant type', () => {
    drawAdsrShapes(image({ 16: 9, 17: 64 }));
    onTelemFrame(tel());
    const vowels = ['U', 'O', 'A', 'E', 'I'].map((v, i): [string, number, number] => [v, 10 + 24 * i, 22]);
    expect(ctx('filter-curve').texts).toEqual(vowels);
    expect(ctx('mod-canvas-6').texts).toEqual(vowels);
    drawAdsrShapes(image({ 16: 2 }));
    onTelemFrame(tel());
    expect(ctx('filter-curve').texts).toHaveLength(5);
  });

  it('restarts the matrix traces on resetModMonitors', () => {
    drawAdsrShapes(image());
    for (let i = 0; i < 10; i++) onTelemFrame(tel());
    expect(shown('mod-canvas-0', P.WHITE).length).toBeGreaterThan(5);
    resetModMonitors();
    onTelemFrame(tel());
    expect(shown('mod-canvas-0', P.WHITE)).toEqual([]);
    const traces = monitorPanels.modMonitors.filter((_, n) => TRACES.includes(`mod-canvas-${n}`));
    expect(traces.map(({ state }) => [state.dispCnt, state.idx])).toEqual(new Array(4).fill([1, 118]));
  });

  it('a canvas missing at start-up gets no monitor; without LFO canvases the histories stand still', () => {
    setUp(['lfo-canvas-0', 'lfo-canvas-1', 'mod-canvas-3', 'env-canvas']);
    drawAdsrShapes(image({ 38: 5 }));
    document.body.append(Object.assign(document.createElement('canvas'), { id: 'mod-canvas-3' }));
    expect(() => {
      for (let i = 0; i < 3; i++) onTelemFrame(tel({ lfo1: 100, env: 50 }));
    }).not.toThrow();
    expect(lfoMonitorState.lfo1History.every((v) => v === 0)).toBe(true);
    expect(envMonitorState.envIndex).toBe(0);
    expect(monitorPanels.modMonitors[3].panel.ctx).toBeNull();
    expect(shown('mod-canvas-0', P.WHITE).length).toBeGreaterThan(0);
  });

  it('takes damaged telemetry and a damaged buffer without throwing', () => {
    const damaged: number[] = image({ 2: 300, 4: -5, 16: 250, 17: Number.NaN, 38: 99, 42: 1e9, 43: -1e9, 45: 1e9 });
    const frames = [
      tel({ lfo1: 1e9, lfo2: -1e9, adsr: 1e6, env: -1e6, lfo1_phase: -77, lfo2_phase: 1e7 }),
      { lfo1: 'x', lfo2: null, adsr: Number.NaN, env: Infinity } as never,
      {} as never,
    ];
    for (const img of [damaged, [], [1, 2, 3]]) {
      drawAdsrShapes(img);
      for (const frame of frames) expect(() => onTelemFrame(frame)).not.toThrow();
    }
    drawAdsrShapes(null);
    onTelemFrame(tel());
    expect(isBlack('mod-canvas-2')).toBe(true);
  });
});
