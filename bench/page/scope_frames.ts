// Drawn in the real engine by scope_draw.mjs: the scope panel on a canvas of
// its own, fed frames of every mode, each frame timed from clear to blit.
import { makeMirrorPanel } from '../../web/src/mirror/mirrorPanel';
import { mirrorPanels } from '../../web/src/mirror/mirrorPanels';
import { onVizFrame } from '../../web/src/mirror/scope';

/** Per mode: each frame's time and the whole run's (the engine's clock is coarse, so the mean comes from the run). */
export function drawFrames(framesPerMode: number): Record<number, { frames: number[]; run: number }> {
  const canvas = document.createElement('canvas');
  canvas.id = 'scope-canvas';
  canvas.width = 128;
  canvas.height = 128;
  document.body.append(canvas);
  mirrorPanels.scopePanel = makeMirrorPanel('#scope-canvas', 0);
  const times: Record<number, { frames: number[]; run: number }> = {};
  for (let mode = 0; mode <= 11; mode++) {
    const frames: number[] = [];
    const runStarted = performance.now();
    for (let n = 0; n < framesPerMode; n++) {
      const samples = Array.from({ length: 128 }, (_, k) => Math.round(100 * Math.sin((2 * Math.PI * (k + 4 * n)) / 64)));
      const frame = { viz_type: mode, engage_level: 255, color: 65535, rms: 200, state: 0x80, samples };
      const started = performance.now();
      onVizFrame(frame);
      frames.push(performance.now() - started);
    }
    times[mode] = { frames, run: performance.now() - runStarted };
  }
  return times;
}
