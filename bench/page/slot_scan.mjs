// The slot manager's scan of all 128 slot names, pressed on the LIBRARY page of
// the real window against the simulated pedal at USB full-speed timing
// (pedalsim --pace), both streams on as after every connect. Each of REPEATS
// scans (5 by default) is timed inside the page from the press of Refresh to
// "128 slots"; the figure is its ratio to the wire floor: 128 name reads of one
// report each way, 2 ms a read.
//   node bench/page/slot_scan.mjs [build folder]
import './buildFolder.mjs';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { buildDir, waitFor } from '../../e2e/support/program.mjs';
import { startWithPedal } from '../../e2e/support/withPedal.mjs';

const REPEATS = Number(process.env.REPEATS ?? 5);
const FLOOR_MS = 128 * 2;
const GOAL = 1.3;
const GUARD_MS = 60_000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const until = (check, what) => waitFor(check, GUARD_MS, what);

// Runs inside the page: presses Refresh and resolves with the milliseconds
// until the status reads the count (or a failure).
function scanOnce() {
  return new Promise((resolve) => {
    const status = document.getElementById('slots-status');
    let start = 0;
    const observer = new MutationObserver(() => {
      if (/^(128 slots|failed)/.test(status.textContent)) {
        observer.disconnect();
        resolve({ ms: performance.now() - start, text: status.textContent });
      }
    });
    observer.observe(status, { childList: true, characterData: true, subtree: true });
    start = performance.now();
    document.getElementById('slots-refresh').click();
  });
}

const pedal = await startWithPedal({ pace: true });
const { sim, page } = pedal;

try {
  await until(
    () => page.evaluate(() => document.getElementById('slots-status').textContent === '128 slots'),
    'the connect’s slot scan',
  );
  await until(async () => /viz on .* telemetry on/.test(await sim.control('streams')), 'both streams on');
  await page.click('#nav-library');
  await sleep(500);

  const runs = [];
  console.log(`wire floor: ${FLOOR_MS} ms (128 name reads, one report a millisecond each way)`);
  for (let i = 0; i < REPEATS; i++) {
    const run = await page.evaluate(scanOnce);
    if (run.text !== '128 slots') throw new Error(`scan ${i + 1} ended with: ${run.text}`);
    runs.push(run.ms);
    console.log(`scan ${i + 1}: ${run.ms.toFixed(1)} ms (${(run.ms / FLOOR_MS).toFixed(2)}× the floor)`);
    await sleep(200);
  }
  const sorted = [...runs].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  console.log(
    `median ${median.toFixed(1)} ms = ${(median / FLOOR_MS).toFixed(2)}× the floor, best ${(sorted[0] / FLOOR_MS).toFixed(2)}×; ` +
      `goal ≤ ${GOAL}×: ${median / FLOOR_MS <= GOAL ? 'met' : 'NOT met'}`,
  );
  await writeFile(
    path.join(buildDir, 'slot-scan-bench.json'),
    JSON.stringify({ floorMs: FLOOR_MS, runs, medianRatio: median / FLOOR_MS }, null, 2),
  );
} finally {
  await pedal.stop();
}
