// The event road under load: the real program against the simulated pedal with
// both streams at full rate, for DURATION_S seconds (120 by default). The
// simulator stamps each frame with its send time; a listener in the page, called
// right after the page's own handler of the same event, notes the arrival. It
// reports the delay's median and 99th percentile per stream and per 20 s window,
// and whether the delay grows over the run.
//   node bench/page/event_road.mjs [build folder]
import './buildFolder.mjs';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { buildDir, waitFor } from '../../e2e/support/program.mjs';
import { startWithPedal, waitUntilConnected } from '../../e2e/support/withPedal.mjs';

const DURATION_S = Number(process.env.DURATION_S ?? 120);
const WINDOW_S = 20;
const GOAL_P99_MS = 33; // one scope frame
const GUARD_MS = 60_000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const until = (check, what) => waitFor(check, GUARD_MS, what);

function quantile(sorted, q) {
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

function summary(delays) {
  const sorted = [...delays].sort((a, b) => a - b);
  return { frames: sorted.length, median: quantile(sorted, 0.5), p99: quantile(sorted, 0.99), max: sorted.at(-1) };
}

const fmt = (ms) => `${ms.toFixed(2)} ms`;

const pedal = await startWithPedal({
  beforeStart: async (sim) => {
    if ((await sim.control('stamp on')) !== 'ok') throw new Error('pedalsim refused "stamp on"');
  },
});
const { sim, page } = pedal;

try {
  await waitUntilConnected(page, GUARD_MS);
  await sleep(2000); // past the connect's own reads

  await page.evaluate(async () => {
    const MOD = 2 ** 48;
    const stampOf = (bytes) => bytes.reduce((sum, b, i) => sum + (b & 0xff) * 2 ** (8 * i), 0);
    const startedAt = performance.now();
    const road = { viz: [], telem: [], clockSkewStart: Date.now() - (performance.timeOrigin + performance.now()) };
    window.__eventRoad = road;
    const note = (list, bytes) => {
      const at = performance.now();
      const arrivedUs = ((performance.timeOrigin + at) * 1000) % MOD;
      let delayUs = (arrivedUs - stampOf(bytes) + MOD) % MOD;
      if (delayUs > MOD / 2) delayUs -= MOD;
      list.push([(at - startedAt) / 1000, delayUs / 1000]);
    };
    const bridge = window.__VESPARO_BRIDGE__;
    await bridge.listen('hid://viz-frame', (e) => note(road.viz, e.payload.samples.slice(-6)));
    await bridge.listen('hid://telem-frame', (e) => {
      const t = e.payload;
      note(road.telem, [t.lfo1, t.lfo2, t.adsr, t.env, t.lfo1_phase, t.lfo2_phase]);
    });
  });

  console.log(`event road: both streams at full rate for ${DURATION_S} s …`);
  await sleep(DURATION_S * 1000);
  const road = await page.evaluate(() => {
    const r = window.__eventRoad;
    return { ...r, clockSkewEnd: Date.now() - (performance.timeOrigin + performance.now()) };
  });
  const streams = await sim.control('streams');

  const report = { durationS: DURATION_S, goalP99Ms: GOAL_P99_MS, streams: {}, simulator: streams };
  let meetsGoal = true;
  for (const name of ['viz', 'telem']) {
    const samples = road[name];
    const whole = summary(samples.map(([, d]) => d));
    const windows = [];
    for (let from = 0; from < DURATION_S; from += WINDOW_S) {
      windows.push({ fromS: from, ...summary(samples.filter(([t]) => t >= from && t < from + WINDOW_S).map(([, d]) => d)) });
    }
    const first = windows[0];
    const last = windows.at(-1);
    // Growth: the last window's median against the first's, beyond a millisecond of noise.
    const growthMs = last.median - first.median;
    const grows = growthMs > 1;
    if (!(whole.p99 < GOAL_P99_MS) || grows) meetsGoal = false;
    report.streams[name] = { ...whole, growthMs, windows };
    console.log(
      `${name.padEnd(5)} ${String(whole.frames).padStart(5)} frames  median ${fmt(whole.median)}  p99 ${fmt(whole.p99)}  max ${fmt(whole.max)}  ` +
        `growth first→last window ${growthMs >= 0 ? '+' : ''}${fmt(growthMs)}`,
    );
    for (const w of windows) {
      console.log(`      ${String(w.fromS).padStart(3)}–${w.fromS + WINDOW_S} s: median ${fmt(w.median)}  p99 ${fmt(w.p99)}`);
    }
  }
  const driftMs = road.clockSkewEnd - road.clockSkewStart;
  report.clockDriftMs = driftMs;
  console.log(`page clock against the system clock over the run: ${fmt(driftMs)} (measurement error)`);
  console.log(`goal: p99 under ${GOAL_P99_MS} ms and no growth — ${meetsGoal ? 'met' : 'NOT met'}`);
  await writeFile(path.join(buildDir, 'event-road-bench.json'), JSON.stringify(report, null, 2));
} finally {
  await pedal.stop();
}
