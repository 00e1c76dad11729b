import { describe, expect, it } from 'vitest';
import { clampToWidget, dragMove, dragTarget, startDrag, wheelStep } from '../../src/main/editor/knobGestures';

describe('knob gestures', () => {
  it.each([
    // start, startY, y, max, shift, value after rounding and clamping
    [0, 500, 340, 127, false, 127], // 160 px up sweeps the whole range
    [64, 500, 420, 127, false, 127], // and stops at the top
    [64, 500, 580, 127, false, 1], // 80 px down from the middle: 64 − 63.5, rounded up
    [64, 500, 600, 127, false, 0], // further down stops at the bottom
    [0, 500, 340, 127, true, 25], // Shift: 127 × 0.2 = 25.4
    [10, 500, 499, 127, false, 11], // one pixel is 0.79 of a step
    [2, 500, 460, 4, false, 3], // a five-entry list: 40 px per entry
    [24, 500, 500, 48, true, 24], // no movement, no change
    [64, 300, -5000, 127, false, 127], // far above the window: clamped
    [64, 300, 9000, 127, true, 0], // far below the window: clamped
  ])('a drag from %i (y %i → %i, max %i, Shift %s) sets %i', (start, startY, y, max, fine, expected) => {
    expect(clampToWidget(dragTarget(start, startY, y, max, fine), max)).toBe(expected);
  });

  it('goes on from the value reached when Shift changes mid-drag, never jumping', () => {
    // REVERB TIME dragged 45 → 93, then Shift and 2 px more: it must stay near 93.
    const max = 127;
    let drag = startDrag(500, 45, false);
    const moves: Array<[number, boolean]> = [
      [440, false],
      [440, true],
      [438, true],
      [437, false],
    ];
    const values = moves.map(([y, fine]) => {
      const move = dragMove(drag, y, max, fine);
      drag = move.drag;
      return clampToWidget(move.target, max);
    });
    // 60 px coarse = 47.6 → 92.6; Shift with no move: 93; 2 px fine: +0.3; 1 px coarse: +0.8
    expect(values).toEqual([93, 93, 93, 94]);
  });

  it('takes only whole values within the range, NaN as 0', () => {
    expect([-3, 0.49, 0.5, 126.6, 200, Number.NaN].map((v) => clampToWidget(v, 127))).toEqual([0, 0, 1, 127, 127, 0]);
  });

  it('steps the wheel every 12 units of delta and keeps the rest across events', () => {
    let rest = 0;
    const steps: number[] = [];
    for (const deltaY of [-4, -4, -4, 4]) {
      const r = wheelStep(rest, deltaY, false);
      steps.push(r.steps);
      rest = r.rest;
    }
    expect(steps).toEqual([0, 0, 1, 0]);
    expect(rest).toBe(-4);

    expect(wheelStep(0, 100, false)).toEqual({ steps: -8, rest: -4 });
    expect(wheelStep(0, -100, true)).toEqual({ steps: 1, rest: 8 }); // Shift: 20 units
    expect(wheelStep(5, -7, false)).toEqual({ steps: 1, rest: 0 });
  });
});
