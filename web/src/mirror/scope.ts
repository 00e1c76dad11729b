// The pedal's scope redrawn from each visualisation frame on the scope panel.

import type { VizFrame } from '../main/records';
import { mirrorPanels } from './mirrorPanels';
import { RAINBOW_565 } from './palette';
import { SCOPE_RENDERERS } from './scopeRenderers';
import { scopeState } from './scopeState';

const WHITE = 65535;
const RANDOM_MODE = 11;

/** A number from the pedal, or 0 where the frame has none. */
const numberOr0 = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

/** A signed byte: a value no pedal can send must not make a drawing run off for millions of pixels. */
const sampleByte = (v: unknown): number => Math.max(-128, Math.min(127, numberOr0(v)));

/** The 128 samples as −1..1 in single precision; missing ones count as 0. */
function prepareSamples(samples: unknown): Float32Array {
  const s = new Float32Array(128);
  if (Array.isArray(samples)) {
    for (let k = 0; k < 128 && k < samples.length; k++) s[k] = sampleByte(samples[k]) / 127;
  }
  return s;
}

export function onVizFrame(frame: VizFrame): void {
  const panel = mirrorPanels.scopePanel;
  if (!panel?.ctx) return;
  const oled = panel.oled;
  oled.clear();

  let colour = numberOr0(frame.color);
  if (colour === WHITE) colour = RAINBOW_565[Math.trunc(scopeState.random() * RAINBOW_565.length)];

  let mode: unknown = frame.viz_type;
  let e = numberOr0(frame.engage_level) / 255;
  const r = numberOr0(frame.rms) / 255;
  if (mode === RANDOM_MODE) {
    // Picks more often the more the effect is engaged, then shows the pick fully engaged.
    scopeState.randomFrames += 1;
    if (scopeState.randomFrames > 1 + Math.trunc(2 * (1 - e))) {
      scopeState.randomMode = Math.trunc(scopeState.random() * SCOPE_RENDERERS.length);
      scopeState.randomFrames = 0;
    }
    mode = scopeState.randomMode;
    e = 1;
  }

  // A mode without a drawing leaves the screen black.
  const render = typeof mode === 'number' && Number.isInteger(mode) ? SCOPE_RENDERERS[mode] : undefined;
  render?.(oled, prepareSamples(frame.samples), colour, e, r);
  oled.blit(panel.ctx, 0, 0);
}
