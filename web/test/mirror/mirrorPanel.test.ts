import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { makeMirrorPanel } from '../../src/mirror/mirrorPanel';
import { FakeContext2D, installImageData } from './fakeCanvas';

function addCanvas(id: string, width: number, height: number): FakeContext2D {
  const canvas = document.createElement('canvas');
  canvas.id = id;
  canvas.width = width;
  canvas.height = height;
  document.body.append(canvas);
  const ctx = new FakeContext2D(width, height);
  vi.spyOn(canvas, 'getContext').mockReturnValue(ctx.asContext());
  return ctx;
}

describe('makeMirrorPanel', () => {
  beforeAll(installImageData);
  afterEach(() => {
    document.body.innerHTML = '';
  });

  it('gives a panel without a context when the page has no such canvas', () => {
    const panel = makeMirrorPanel('#lfo-canvas-9', 26);
    expect(panel.ctx).toBeNull();
    expect(panel.oled.fb).toHaveLength(16384);
    expect([panel.sy, panel.sx]).toEqual([26, 0]);
  });

  it('gives no context for an element that is not a canvas', () => {
    const div = document.createElement('div');
    div.id = 'not-a-canvas';
    document.body.append(div);
    expect(makeMirrorPanel('#not-a-canvas', 0).ctx).toBeNull();
  });

  it('shows frame columns 64-127 and rows 26-85 on a 64×60 canvas at row 26, column 64', () => {
    const ctx = addCanvas('lfo-canvas-1', 64, 60);
    const panel = makeMirrorPanel('#lfo-canvas-1', 26, 64);
    expect(panel.ctx).toBe(ctx);
    const frame = panel.oled;
    const white = 65535;
    for (const [x, y] of [
      [64, 26],
      [127, 26],
      [64, 85],
      [127, 85],
      [63, 26],
      [64, 25],
      [64, 86],
    ]) {
      frame.writePixel(x, y, white);
    }
    frame.blit(ctx.asContext(), panel.sy, panel.sx);
    const shown: number[][] = [];
    for (let y = 0; y < 60; y++) for (let x = 0; x < 64; x++) if (ctx.rgbaAt(x, y)[0] === 255) shown.push([x, y]);
    expect(shown).toEqual([
      [0, 0],
      [63, 0],
      [0, 59],
      [63, 59],
    ]);
  });

  it('gives every panel a frame of its own', () => {
    addCanvas('a', 128, 128);
    const one = makeMirrorPanel('#a', 0);
    const two = makeMirrorPanel('#a', 0);
    one.oled.writePixel(1, 1, 5);
    expect(two.oled.bufRead(1, 1)).toBe(0);
  });
});
