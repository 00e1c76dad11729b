import { vi } from 'vitest';
import { FakeContext2D } from './fakeCanvas';

/** A pixel context that also records the text written on it. */
export class TextContext2D extends FakeContext2D {
  fillStyle = '';
  font = '';
  textBaseline = '';
  readonly texts: Array<[string, number, number]> = [];

  fillText(text: string, x: number, y: number): void {
    this.texts.push([text, x, y]);
  }
}

/** The canvases the editor's cards make for the monitors, with their sizes. */
export const MONITOR_CANVASES: ReadonlyArray<[string, number, number]> = [
  ['lfo-canvas-0', 64, 60],
  ['lfo-canvas-1', 64, 60],
  ['adsr-canvas-0', 128, 48],
  ['adsr-canvas-1', 128, 48],
  ['adsr-canvas-2', 128, 48],
  ...[0, 1, 2, 3, 4, 5, 6].map((n): [string, number, number] => [`mod-canvas-${n}`, 128, 54]),
  ['env-canvas', 128, 40],
  ['filter-curve', 128, 54],
];

/** Puts the monitor canvases (all but `leaveOut`) into the page; their contexts by id. */
export function addMonitorCanvases(leaveOut: string[] = []): Map<string, TextContext2D> {
  const contexts = new Map<string, TextContext2D>();
  for (const [id, width, height] of MONITOR_CANVASES) {
    if (leaveOut.includes(id)) continue;
    const canvas = document.createElement('canvas');
    canvas.id = id;
    canvas.width = width;
    canvas.height = height;
    document.body.append(canvas);
    const ctx = new TextContext2D(width, height);
    vi.spyOn(canvas, 'getContext').mockReturnValue(ctx.asContext());
    contexts.set(id, ctx);
  }
  return contexts;
}
