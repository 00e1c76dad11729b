// The scrolling history of one matrix monitor and the grid that scrolls with it.

import { mix565 } from '../main/oledColor';
import type { OledFrame } from './oledFrame';
import { MIRROR_PALETTE as P } from './palette';

export interface ModDest {
  /** Carried for readers of the table; not drawn. */
  readonly name: string;
  /** The first of the destination's four amount bytes: ADSR, LFO1, LFO2, ENV. */
  readonly base: number;
  /** The oscillator's own volume byte; set only for a volume destination. */
  readonly volId: number | null;
}

/** The matrix monitors in the order of their canvases, mod-canvas-0 to 6. */
export const MOD_MONITOR_DESTS: readonly ModDest[] = Object.freeze([
  { name: 'A PITCH', base: 62, volId: null },
  { name: 'A VOL', base: 54, volId: 4 },
  { name: 'HARDSYNC', base: 70, volId: null },
  { name: 'MORPH', base: 74, volId: null },
  { name: 'B PITCH', base: 66, volId: null },
  { name: 'B VOL', base: 58, volId: 11 },
  { name: 'FILT FREQ', base: 78, volId: null },
]);

/** The newest value is drawn at this column. */
const TRACE_RIGHT = 117;
const HISTORY = 128;

const wrap = (i: number): number => ((i % HISTORY) + HISTORY) % HISTORY;

export class ModTrace {
  /** The trace's row for each step. */
  readonly buf = new Int8Array(HISTORY);
  /** The entry written last. */
  idx = TRACE_RIGHT;
  /** Steps since the reset, counting to 117. */
  dispCnt = 0;
  /** True while the history is still filling. */
  init = true;

  constructor(readonly dest: ModDest) {
    this.reset();
  }

  /** Starts again at the right edge, the history at the rest level (0 for volume, 48 otherwise). */
  reset(): void {
    this.buf.fill(this.dest.volId === null ? 48 : 0);
    this.idx = TRACE_RIGHT;
    this.init = true;
    this.dispCnt = 0;
  }
}

export function advanceTrace(trace: ModTrace): void {
  trace.idx = (trace.idx + 1) % HISTORY;
  trace.dispCnt += 1;
  if (trace.dispCnt > TRACE_RIGHT) {
    trace.dispCnt = 0;
    trace.init = false;
  }
}

/** Stores row y as the newest step and draws the history leftwards from column 117. */
export function drawTrace(frame: OledFrame, y: number, trace: ModTrace): void {
  const { buf, idx } = trace;
  buf[idx] = Math.trunc(y);
  const last = trace.init ? trace.dispCnt - 2 : 115;
  for (let a = 0; a <= last; a++) {
    frame.drawLine(TRACE_RIGHT - a, buf[wrap(idx - a)], TRACE_RIGHT - 1 - a, buf[wrap(idx - a - 1)], P.WHITE);
  }
}

/** Four grid lines 34 rows tall that move left with the trace and fade towards the left edge. */
export function drawScrollGrid(frame: OledFrame, top: number, idx: number): void {
  for (let k = 0; k < 4; k++) {
    const x = wrap(228 - idx - 32 * k);
    frame.drawFastVLine(x, top, 34, mix565(P.GREY_DARKEST, P.GREY_DARK, (x / 127) ** 2));
  }
}
