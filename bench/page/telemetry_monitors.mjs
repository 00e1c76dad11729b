// The cost of one telemetry frame on the monitors: the page's own drawing
// code (bundled with the page's toolchain) run in Node on every monitor panel,
// with canvases that take the blits and do nothing else, so the figure is the
// drawing work alone. Two runs: a modulated sound whose every monitor moves,
// and a sound at rest, where only the scrolling pictures redraw.
//   node bench/page/telemetry_monitors.mjs
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const esbuild = createRequire(path.join(root, 'web/package.json'))('esbuild');

const FRAMES = Number(process.env.FRAMES ?? 20000);
const FRAME_PERIOD_MS = 1000 / 30; // the telemetry stream's rate
const GOAL_MS = FRAME_PERIOD_MS / 10; // a tenth of the frame period, leaving the page its time for the scope

const harness = `
import { monitorPanels, MONITOR_PANEL_ROWS } from './web/src/mirror/monitorPanels';
import { OledFrame } from './web/src/mirror/oledFrame';
import { drawAdsrShapes, onTelemFrame } from './web/src/mirror/telemetryMonitors';
export { monitorPanels, MONITOR_PANEL_ROWS, OledFrame, drawAdsrShapes, onTelemFrame };
`;

const bundle = await esbuild.build({
  stdin: { contents: harness, resolveDir: root, loader: 'ts' },
  bundle: true,
  format: 'esm',
  platform: 'neutral',
  write: false,
  logLevel: 'silent',
});

globalThis.ImageData = class {
  constructor(width, height) {
    this.width = width;
    this.height = height;
    this.data = new Uint8ClampedArray(width * height * 4);
  }
};
const url = `data:text/javascript;base64,${Buffer.from(bundle.outputFiles[0].text).toString('base64')}`;
const mirror = await import(url);

let puts = 0;
const ctx = { putImageData: () => puts++, fillText() {} };
for (const row of mirror.MONITOR_PANEL_ROWS) row.keep({ oled: new mirror.OledFrame(), ctx, sy: row.sy, sx: row.sx });

function sound(modulated) {
  const image = new Array(256).fill(0);
  for (let b = 54; b <= 81; b += 4) [image[b], image[b + 1], image[b + 2], image[b + 3]] = [63, 0, 0, 63];
  Object.assign(image, { 2: 25, 4: 100, 5: 40, 6: 30, 11: 80, 16: 2, 17: 70, 18: 90, 19: 80, 38: 0, 40: 5 });
  for (let i = 42; i < 54; i++) image[i] = 20 + i;
  if (modulated) for (let b = 54; b <= 81; b += 4) [image[b], image[b + 1], image[b + 2], image[b + 3]] = [100, 60, 40, 20];
  return image;
}

function run(name, modulated) {
  mirror.drawAdsrShapes(sound(modulated));
  const frame = (i) =>
    modulated
      ? {
          lfo1: Math.round(127 * Math.sin(i / 9)),
          lfo2: ((i * 37) % 255) - 128,
          adsr: (i * 8) % 256,
          env: Math.round(100 * Math.cos(i / 20)),
          lfo1_phase: (i * 4) % 256,
          lfo2_phase: (i * 11) % 256,
        }
      : { lfo1: 0, lfo2: 0, adsr: 0, env: 0, lfo1_phase: 0, lfo2_phase: 0 };
  for (let i = 0; i < 500; i++) mirror.onTelemFrame(frame(i)); // warm up
  puts = 0;
  const start = process.hrtime.bigint();
  for (let i = 0; i < FRAMES; i++) mirror.onTelemFrame(frame(i));
  const ms = Number(process.hrtime.bigint() - start) / 1e6 / FRAMES;
  const share = ((ms / FRAME_PERIOD_MS) * 100).toFixed(2);
  console.log(
    `${name}: ${(ms * 1000).toFixed(1)} µs a frame (${share}% of the frame period), ${(puts / FRAMES).toFixed(1)} canvases a frame; goal under ${GOAL_MS.toFixed(1)} ms: ${ms < GOAL_MS ? 'met' : 'MISSED'}`,
  );
}

run('every monitor moving', true);
run('a sound at rest', false);
