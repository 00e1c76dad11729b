// The arithmetic of turning a knob with the mouse: kept apart from the DOM so
// the numbers can be checked on their own.

/** CSS pixels of vertical drag that sweep a knob's whole range. */
export const DRAG_SWEEP_PX = 160;
/** What Shift scales a drag or a wheel turn by. */
export const FINE_FACTOR = 0.2;
/** Accumulated wheel delta per step. */
export const WHEEL_STEP = 12;

/** A requested value as the widget takes it: a whole number within 0 … max. */
export function clampToWidget(requested: number, max: number): number {
  const rounded = Math.round(requested);
  if (!(rounded > 0)) return 0; // also NaN
  return rounded > max ? max : rounded;
}

/**
 * The value a drag asks for: moving up raises it. The fine factor scales the
 * whole distance from the press point, so pressing Shift mid-drag rescales it.
 */
export function dragTarget(startValue: number, startY: number, y: number, max: number, fine: boolean): number {
  return startValue + (startY - y) * (max / DRAG_SWEEP_PX) * (fine ? FINE_FACTOR : 1);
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
