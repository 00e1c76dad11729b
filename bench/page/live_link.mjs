// The live parameter link from inside the real page, against the simulated pedal
// at USB full-speed timing (pedalsim --pace): a control changed at 1 kHz for
// CHANGE_S seconds (2 by default), first one parameter, then two in turn, each
// REPEATS times (5 by default). For each run it reports the requests sent, the most in flight at once, the time
// from the last change until the request carrying it was answered (the pedal
// then holds it), and whether the pedal holds every parameter's last value,
// read from the simulator itself. The single round trip of one idle change is
// measured first, as the yardstick.
//   node bench/page/live_link.mjs [build folder]
import './buildFolder.mjs';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { buildDir, waitFor } from '../../e2e/support/program.mjs';
import { startWithPedal } from '../../e2e/support/withPedal.mjs';

const CHANGE_S = Number(process.env.CHANGE_S ?? 2);
const RATE_HZ = 1000;
const IDLE_TRIPS = 50;
const REPEATS = Number(process.env.REPEATS ?? 5);
const GUARD_MS = 60_000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const until = (check, what) => waitFor(check, GUARD_MS, what);

async function pedalParam(sim, id) {
  const answer = await sim.control(`param ${id}`);
  const m = /^ok (\d+)$/.exec(answer);
  if (!m) throw new Error(`param ${id} answered ${answer}`);
  return Number(m[1]);
}

// Runs inside the page: the median time of one change sent while the link is idle.
async function idleRoundTrip(trips) {
  const { sendParam } = window.__VESPARO_EDITOR__;
  const times = [];
  for (let i = 0; i < trips; i++) {
    const start = performance.now();
    await sendParam(30, i % 128);
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return { median: times[Math.floor(times.length / 2)], max: times[times.length - 1] };
}

// Runs inside the page: changes the ids in turn on a 1 ms grid for `seconds`,
// each change a new value, then waits until the link is idle. setTimeout is
// clamped to 4 ms when nested, so a message channel drives the grid.
async function drive({ ids, seconds, rateHz }) {
  const { sendParam, liveLink } = window.__VESPARO_EDITOR__;
  const stats = liveLink.stats;
  const before = { sent: stats.requestsSent };
  stats.mostInFlight = stats.inFlight;
  const channel = new MessageChannel();
  const tick = () =>
    new Promise((resolve) => {
      channel.port1.onmessage = () => resolve();
      channel.port2.postMessage(null);
    });
  const last = {};
  const start = performance.now();
  const periodMs = 1000 / rateHz;
  let changes = 0;
  let lastChangeAt = start;
  while (performance.now() - start < seconds * 1000) {
    const due = Math.floor((performance.now() - start) / periodMs);
    while (changes < due) {
      const id = ids[changes % ids.length];
      const value = (changes * 7 + id) % 128;
      last[id] = value;
      void sendParam(id, value);
      changes++;
      lastChangeAt = performance.now();
    }
    await tick();
  }
  while (liveLink.paramSendBusy) await tick();
  return {
    changes,
    requests: stats.requestsSent - before.sent,
    mostInFlight: stats.mostInFlight,
    lastChangeToHeldMs: performance.now() - lastChangeAt,
    last,
  };
}

const pedal = await startWithPedal({ pace: true });
const { sim, page } = pedal;

try {
  await until(() => page.evaluate(() => window.__VESPARO_EDITOR__?.editState.editBuffer != null), 'the first read of the buffer');
  await sleep(1000); // past the connect's own reads

  const idle = await page.evaluate(idleRoundTrip, IDLE_TRIPS);
  console.log(
    `one idle change, sent and answered: median ${idle.median.toFixed(2)} ms, max ${idle.max.toFixed(2)} ms (${IDLE_TRIPS} changes)`,
  );

  const report = { changeS: CHANGE_S, rateHz: RATE_HZ, idleRoundTripMs: idle, runs: [] };
  let allHeld = true;
  let mostInFlight = 0;
  for (const [name, ids] of [
    ['one parameter', [21]],
    ['two parameters in turn', [22, 23]],
  ]) {
    for (let repeat = 0; repeat < REPEATS; repeat++) {
      const run = await page.evaluate(drive, { ids, seconds: CHANGE_S, rateHz: RATE_HZ });
      const held = {};
      for (const id of ids) held[id] = await pedalParam(sim, id);
      const holdsLast = ids.every((id) => held[id] === run.last[id]);
      allHeld &&= holdsLast;
      mostInFlight = Math.max(mostInFlight, run.mostInFlight);
      const trips = run.lastChangeToHeldMs / idle.median;
      // While changes stream in, a request follows its answer at once: the run's own round trip.
      const busyTripMs = (CHANGE_S * 1000) / run.requests;
      report.runs.push({ name, ids, ...run, held, holdsLast, roundTrips: trips, busyRoundTripMs: busyTripMs });
      console.log(
        `${name}: ${run.changes} changes, ${run.requests} requests, most in flight ${run.mostInFlight}, ` +
          `last change → held ${run.lastChangeToHeldMs.toFixed(2)} ms (${trips.toFixed(2)} idle round trips; ` +
          `busy round trip ${busyTripMs.toFixed(2)} ms), ` +
          `pedal holds the last values: ${holdsLast ? 'yes' : 'NO'} (${ids.map((id) => `${id}=${held[id]}/${run.last[id]}`).join(', ')})`,
      );
    }
  }
  const lags = report.runs.map((r) => r.roundTrips).sort((a, b) => a - b);
  console.log(
    `last change → held, in round trips: median ${lags[Math.floor(lags.length / 2)].toFixed(2)}, max ${lags.at(-1).toFixed(2)}`,
  );
  const withinOneTrip = report.runs.every((r) => r.roundTrips <= 1);
  console.log(
    `most in flight: ${mostInFlight} (must be 1); last values held: ${allHeld ? 'yes' : 'NO'}; ` +
      `goal, the last value held within one round trip of the last change: ${withinOneTrip ? 'met' : 'NOT met'}`,
  );
  await writeFile(path.join(buildDir, 'live-link-bench.json'), JSON.stringify(report, null, 2));
} finally {
  await pedal.stop();
}
