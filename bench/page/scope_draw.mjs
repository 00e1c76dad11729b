// The scope's drawing time per frame in the real window: every mode drawn
// FRAMES times (300 by default) at full engage with a moving wave, each frame
// timed from clear to the canvas put. Goal: well inside one frame of the
// pedal's stream (33 ms); prints the mean, 99th percentile and maximum per mode.
//   VESPARO_BUILD_DIR=build node bench/page/scope_draw.mjs
import { createRequire } from 'node:module';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
process.env.VESPARO_BUILD_DIR ??= path.join(root, 'build');
const { buildDir, makeHome, removeHome, startProgram } = await import('../../e2e/support/program.mjs');
const esbuild = createRequire(path.join(root, 'web/package.json'))('esbuild');

const FRAMES = Number(process.env.FRAMES ?? 300);
const GOAL_MS = 33;
const MODES = [
  'NORMAL',
  'DIAMOND',
  'CIRCLE',
  'KALEID',
  'WARP',
  'STRIPE',
  'TUNNEL',
  'INDEX',
  'CUBE',
  'LISSAJOUS',
  'MOZAIC',
  'RANDOM',
];

const bundle = await esbuild.build({
  entryPoints: [path.join(root, 'bench/page/scope_frames.ts')],
  bundle: true,
  format: 'iife',
  globalName: 'ScopeFrames',
  target: 'chrome102',
  write: false,
  logLevel: 'silent',
});
const script = `${bundle.outputFiles[0].text}\nwindow.ScopeFrames = ScopeFrames;`;

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

const home = await makeHome();
const app = await startProgram({ home });
try {
  const { page } = app;
  await page.setContent('<!doctype html><html><head><title>scope</title></head><body></body></html>');
  await page.evaluate(script);
  const times = await page.evaluate((frames) => window.ScopeFrames.drawFrames(frames), FRAMES);
  const results = MODES.map((name, mode) => {
    const sorted = [...times[mode].frames].sort((a, b) => a - b);
    return { mode: name, mean_ms: times[mode].run / FRAMES, p99_ms: quantile(sorted, 0.99), max_ms: sorted.at(-1) };
  });
  console.log(`scope drawing, ${FRAMES} frames per mode (goal: p99 under ${GOAL_MS} ms)`);
  for (const r of results) {
    const flag = r.p99_ms < GOAL_MS ? 'ok' : 'OVER';
    console.log(
      `${r.mode.padEnd(10)} mean ${r.mean_ms.toFixed(3)} ms  p99 ${r.p99_ms.toFixed(3)} ms  max ${r.max_ms.toFixed(3)} ms  ${flag}`,
    );
  }
  await writeFile(
    path.join(buildDir, 'scope-draw-bench.json'),
    JSON.stringify({ frames: FRAMES, goal_ms: GOAL_MS, results }, null, 2),
  );
} finally {
  await app.quit();
  await removeHome(home);
}
