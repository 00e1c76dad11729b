// The slot picker's listing of all 128 slots from inside the real page,
// against the simulated pedal at USB full-speed timing (pedalsim --pace), with
// both streams on as after every connect. Each of REPEATS openings (10 by
// default) is timed from the opening to the last row; the figure is its ratio
// to the wire floor: 128 request/reply pairs of one report each way, 2 ms a pair.
//   node bench/page/picker_listing.mjs [build folder]
import './buildFolder.mjs';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { buildDir, waitFor } from '../../e2e/support/program.mjs';
import { startWithPedal } from '../../e2e/support/withPedal.mjs';

const REPEATS = Number(process.env.REPEATS ?? 10);
const SLOTS = 128;
const PAIR_FLOOR_MS = 2;
const FLOOR_MS = SLOTS * PAIR_FLOOR_MS;
const GOAL_RATIO = 1.3;
const GUARD_MS = 60_000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const until = (check, what) => waitFor(check, GUARD_MS, what);

// Runs inside the page: the same 128 reads without the picker, to tell the
// page's share from the link's.
async function bareReads() {
  const started = performance.now();
  for (let slot = 0; slot < 128; slot++) await window.__VESPARO_BRIDGE__.invoke('preset_meta_read', { slot });
  return performance.now() - started;
}

// Runs inside the page: one opening of Save As until its listing has ended.
async function listOnce() {
  const started = performance.now();
  await window.__VESPARO_BANKS__.openSaveAs();
  const ms = performance.now() - started;
  const rows = document.querySelectorAll('#saveas-list tr').length;
  const status = document.getElementById('saveas-status').textContent;
  document.getElementById('saveas-cancel').click();
  return { ms, rows, status };
}

const pedal = await startWithPedal({ pace: true });
const { sim, page } = pedal;

try {
  await until(() => page.evaluate(() => window.__VESPARO_BANKS__?.bankState.bankAssign != null), 'the bank table');
  await until(async () => /viz on .* telemetry on/.test(await sim.control('streams')), 'both streams on');
  await sleep(1000); // past the connect's own reads

  const runs = [];
  const bares = [];
  for (let i = 0; i < REPEATS; i++) {
    const run = await page.evaluate(listOnce);
    if (run.rows !== SLOTS) throw new Error(`listing ${i} ended with ${run.rows} rows: ${run.status}`);
    runs.push(run.ms);
    const bare = await page.evaluate(bareReads);
    bares.push(bare);
    console.log(
      `listing ${i + 1}: ${run.ms.toFixed(1)} ms (${(run.ms / FLOOR_MS).toFixed(2)}× the floor); ` +
        `the same reads without the picker ${bare.toFixed(1)} ms (${(bare / FLOOR_MS).toFixed(2)}×)`,
    );
  }
  const bareMedian = [...bares].sort((a, b) => a - b)[Math.floor(bares.length / 2)];
  const sorted = [...runs].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  const ratio = median / FLOOR_MS;
  console.log(
    `128 slots listed: median ${median.toFixed(1)} ms, best ${sorted[0].toFixed(1)} ms, worst ${sorted.at(-1).toFixed(1)} ms; ` +
      `wire floor ${FLOOR_MS} ms; median ${ratio.toFixed(2)}× the floor; goal ≤ ${GOAL_RATIO}×: ${ratio <= GOAL_RATIO ? 'met' : 'NOT met'}`,
  );
  console.log(
    `the same 128 reads without the picker: median ${bareMedian.toFixed(1)} ms, ${(bareMedian / FLOOR_MS).toFixed(2)}× the floor ` +
      `(the picker's own share: ${(median - bareMedian).toFixed(1)} ms)`,
  );
  await writeFile(
    path.join(buildDir, 'picker-listing-bench.json'),
    JSON.stringify(
      {
        floorMs: FLOOR_MS,
        runsMs: runs,
        medianMs: median,
        ratio,
        goalRatio: GOAL_RATIO,
        bareReadsMs: bares,
        bareMedianMs: bareMedian,
      },
      null,
      2,
    ),
  );
} finally {
  await pedal.stop();
}
