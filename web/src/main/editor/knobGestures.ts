// The arithmetic of turning a knob with the mouse: kept apart from the DOM so
// the numbers can be checked on their own.

/** CSS pixels of vertical drag that sweep a knob's whole range. */
const DRAG_SWEEP_PX = 160;
/** What Shift scales a drag or a wheel turn by. */
const FINE_FACTOR = 0.2;
/** Accumulated wheel delta per step. */
const WHEEL_STEP = 12;

/** A requested value as the widget takes it: a whole number within 0 … max. */
export function clampToWidget(requested: number, max: number): number {
  const rounded = Math.round(requested);
  if (!(rounded > 0)) return 0; // also NaN
  return rounded > max ? max : rounded;
}

/** The value a drag asks for from a point it passed: moving up raises it. */
export function dragTarget(startValue: number, startY: number, y: number, max: number, fine: boolean): number {
  return startValue + (startY - y) * (max / DRAG_SWEEP_PX) * (fine ? FINE_FACTOR : 1);
}

/** Where a drag measures from, and how it was last measured. */
export interface DragState {
  readonly anchorY: number;
  readonly anchorValue: number;
  readonly fine: boolean;
  readonly lastY: number;
}

export function startDrag(y: number, value: number, fine: boolean): DragState {
  return { anchorY: y, anchorValue: value, fine, lastY: y };
}

/**
 * One pointer move of a drag: the value it asks for, and the drag to go on
 * with. When Shift changes, the drag goes on from where the previous move
 * left it (within the range), so the value never jumps; the move itself is
 * taken at the new rate.
 */
export function dragMove(drag: DragState, y: number, max: number, fine: boolean): { target: number; drag: DragState } {
  let anchored = drag;
  if (fine !== drag.fine) {
    const reached = dragTarget(drag.anchorValue, drag.anchorY, drag.lastY, max, drag.fine);
    anchored = { anchorY: drag.lastY, anchorValue: Math.min(Math.max(reached, 0), max), fine, lastY: drag.lastY };
  }
  const target = dragTarget(anchored.anchorValue, anchored.anchorY, y, max, fine);
  return { target, drag: { ...anchored, lastY: y } };
}

export interface WheelResult {
  /** Whole steps to move now; 0 when the turn is still below one step. */
  readonly steps: number;
  /** What stays in the accumulator for the next wheel event. */
  readonly rest: number;
}

/** Adds one wheel event to the accumulator; wheel down (positive deltaY) lowers the value. */
export function wheelStep(accumulator: number, deltaY: number, fine: boolean): WheelResult {
  const total = accumulator - deltaY * (fine ? FINE_FACTOR : 1);
  const steps = Math.trunc(total / WHEEL_STEP);
  if (steps === 0) return { steps: 0, rest: total };
  return { steps, rest: total - steps * WHEEL_STEP };
}
