// One canvas bound to one frame: the canvas shows the window of the 128×128
// frame that starts at row sy, column sx, so monitors draw at the pedal's own
// screen positions and each canvas shows only its band.

import { OledFrame } from './oledFrame';

export interface MirrorPanel {
  readonly oled: OledFrame;
  /** Null when the page has no such canvas; every user of the panel then skips it. */
  readonly ctx: CanvasRenderingContext2D | null;
  readonly sy: number;
  readonly sx: number;
}

export function makeMirrorPanel(selector: string, sy: number, sx = 0): MirrorPanel {
  const element = document.querySelector(selector);
  const ctx = element instanceof HTMLCanvasElement ? element.getContext('2d') : null;
  return { oled: new OledFrame(), ctx, sy, sx };
}
