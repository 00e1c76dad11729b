import { describe, expect, it } from 'vitest';
import { drawKnob, knobAccent, valueBoxText } from '../../src/main/editor/knobDrawing';
import { matrixCellDef, type ParamDef } from '../../src/main/preset/soundParams';
import { FILTER_TYPES, LFO_WAVES, OFF_ON, TRACKER_OCTAVES, WAVE_LABELS } from '../../src/main/preset/valueLists';

interface Call {
  name: string;
  args: number[] | string[];
  /** The colour the path holding this call was filled with, or the text drawn in. */
  fillStyle?: string;
  strokeStyle?: string;
}

/** Records what is drawn; each path's calls get the colours it was filled or stroked with. */
function recordingCanvas(size: number): { canvas: HTMLCanvasElement; calls: Call[] } {
  const calls: Call[] = [];
  let pathStart = 0;
  const state = {
    fillStyle: '',
    strokeStyle: '',
    lineWidth: 1,
    lineCap: '',
    font: '',
    textAlign: '',
    textBaseline: '',
  };
  const ctx = new Proxy(state, {
    get(target, key: string) {
      if (key in target) return target[key as keyof typeof target];
      return (...args: number[] | string[]) => {
        if (key === 'beginPath') pathStart = calls.length;
        for (const call of key === 'fill' || key === 'stroke' ? calls.slice(pathStart) : []) {
          if (key === 'fill') call.fillStyle = target.fillStyle;
          else call.strokeStyle = target.strokeStyle;
        }
        calls.push({ name: key, args, ...(key === 'fillText' && { fillStyle: target.fillStyle }) });
      };
    },
  });
  const canvas = document.createElement('canvas');
  canvas.width = size;
  canvas.height = size;
  canvas.getContext = (() => ctx) as unknown as HTMLCanvasElement['getContext'];
  return { canvas, calls };
}

function draw(def: ParamDef, value: number, max: number, size = 68): Call[] {
  const { canvas, calls } = recordingCanvas(size);
  drawKnob(canvas, def, { value: String(value), max: String(max) });
  return calls;
}

const dots = (calls: Call[]) =>
  calls.filter((c) => c.name === 'arc' && (c.args[2] === 3 || c.args[2] === 4.5) && c.args[4] === 2 * Math.PI);
const angleOf = (x: number, y: number, c = 34): number => {
  const a = Math.atan2(y - c, x - c);
  return a < 0 ? a + 2 * Math.PI : a;
};

describe('drawing a knob', () => {
  it.each([
    [WAVE_LABELS, 26, '27'],
    [WAVE_LABELS, 99, '100'],
    [FILTER_TYPES, 3, '3'], // no leading digits: the value itself
    [WAVE_LABELS, 140, '140'], // beyond the list
  ])('a value box shows the leading number of its entry (%#)', (enums, value, text) => {
    expect(valueBoxText({ id: 2, label: 'WAVE', enums }, value)).toBe(text);
  });

  it('draws a long list as a value box only: the number and no arc or pointer', () => {
    const calls = draw({ id: 2, label: 'WAVE', enums: WAVE_LABELS, enc: 0 }, 26, 99);
    expect(calls.filter((c) => c.name === 'fillText').map((c) => c.args.slice(0, 3))).toEqual([['27', 34, 35]]);
    expect(calls.some((c) => c.name === 'arc' || c.name === 'lineTo')).toBe(false);
  });

  it.each([
    // entries, span of the dots in degrees
    [OFF_ON.length, 60],
    [3, 120],
    [TRACKER_OCTAVES.length, 180],
    [LFO_WAVES.length, 270],
  ])('spreads %i dots over %i°, the current one large and in the accent', (n, span) => {
    const enums = Array.from({ length: n }, (_, i) => `E${i}`);
    const calls = dots(draw({ id: 86, label: 'X', enums, enc: 1 }, 1, n - 1));
    const ring = calls.slice(0, n); // the pointer dot comes last
    const angles = ring.map((c) => angleOf(Number(c.args[0]), Number(c.args[1])));
    const first = angles[0]!;
    const last = angles[n - 1]! < first ? angles[n - 1]! + 2 * Math.PI : angles[n - 1]!;
    expect(((last - first) * 180) / Math.PI).toBeCloseTo(span, 5);
    expect(ring.map((c) => [c.args[2], c.fillStyle])).toEqual(
      ring.map((_, k) => (k === 1 ? [4.5, '#c2a24b'] : [3, 'rgba(255, 255, 255, 0.13)'])),
    );
  });

  it('draws a bipolar arc from the centre to the value, and stops at the end for a byte beyond the maximum', () => {
    const pitch: ParamDef = { id: 3, label: 'PITCH', max: 48, center: 24, enc: 1 };
    const valueArc = (calls: Call[]) => calls.filter((c) => c.name === 'arc' && c.strokeStyle === '#c2a24b')[0]!.args;
    const low = valueArc(draw(pitch, 12, 48));
    expect([low[3], low[4]]).toEqual([0.75 * Math.PI + 0.75 * Math.PI * 0.5, 1.5 * Math.PI]);
    const high = valueArc(draw(pitch, 60, 48)); // the input keeps 0 … max; a raw byte is clamped here too
    expect([high[3], high[4]]).toEqual([1.5 * Math.PI, 2.25 * Math.PI]);
    const tick = draw(pitch, 24, 48).filter((c) => c.name === 'moveTo')[0]!.args;
    expect(angleOf(Number(tick[0]), Number(tick[1]))).toBeCloseTo(1.5 * Math.PI, 9);
  });

  it('takes the accent of its encoder, grey without one, and the matrix rows by source', () => {
    expect([0, 1, 2, 3, undefined, 7].map((enc) => knobAccent({ id: 0, label: '', ...(enc !== undefined && { enc }) }))).toEqual([
      '#c4685c',
      '#c2a24b',
      '#5fa96c',
      '#5f8cc7',
      '#8b8b96',
      '#8b8b96',
    ]);
    expect([0, 1, 2, 3].map((s) => knobAccent(matrixCellDef(s, 4)))).toEqual(['#c4685c', '#c2a24b', '#5fa96c', '#5f8cc7']);
  });
});
