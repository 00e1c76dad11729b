// The window while a request waits on the pedal, in the real program against
// the simulated pedal at USB full-speed timing (pedalsim --pace), both streams
// on. REPEATS times (5 by default):
// - with DEVICE_INFO silent and a device_info call from the page waiting for it
//   (its time-out is 500 ms), a call of the shell's own (the program's version)
//   20 ms later, timed inside the page. Goal: answered within 20 ms.
// - with PRESET_WRITE held and a preset_write from the page waiting for it (its
//   time-out is 3 s): a real click on a page tab until that page shows, and a
//   screenshot of the window.
// - the same held write, and the pedal unplugged: timed until
//   "hid://disconnected" reaches the page and until the write's call is
//   answered. Goal: within 100 ms.
//   node bench/page/waiting_pedal.mjs [build folder]
import './buildFolder.mjs';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { buildDir, waitFor } from '../../e2e/support/program.mjs';
import { startWithPedal } from '../../e2e/support/withPedal.mjs';

const REPEATS = Number(process.env.REPEATS ?? 5);
const GUARD_MS = 60_000;
const CALL_GOAL_MS = 20;
const UNPLUG_GOAL_MS = 100;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const until = (check, what) => waitFor(check, GUARD_MS, what);
const connState = (page) => page.evaluate(() => document.getElementById('conn-state').textContent);

// Runs inside the page: starts a call that the pedal leaves waiting, and keeps
// when it was answered and with what.
function startWaitingCall([command, args]) {
  window.__waiting = { answeredAt: null, answer: null };
  window.__VESPARO_BRIDGE__.invoke(command, args).then(
    (value) => Object.assign(window.__waiting, { answeredAt: performance.now(), answer: JSON.stringify(value) }),
    (error) => Object.assign(window.__waiting, { answeredAt: performance.now(), answer: String(error) }),
  );
}

// Runs inside the page: a device_info call the pedal leaves unanswered, and 20 ms
// later a call of the shell's own, timed; all in the page, so a busy machine
// cannot stretch the gap between them past the request's time-out.
async function timeShellCallDuringSilentRequest() {
  window.__waiting = { answeredAt: null, answer: null };
  window.__VESPARO_BRIDGE__.invoke('device_info').then(
    (value) => Object.assign(window.__waiting, { answeredAt: performance.now(), answer: JSON.stringify(value) }),
    (error) => Object.assign(window.__waiting, { answeredAt: performance.now(), answer: String(error) }),
  );
  await new Promise((resolve) => setTimeout(resolve, 20));
  const started = performance.now();
  await window.__VESPARO_BRIDGE__.invoke('plugin:app|version');
  const answeredAt = performance.now();
  return { ms: answeredAt - started, requestWaiting: window.__waiting.answeredAt === null };
}

const pedal = await startWithPedal({ pace: true });
const { sim, page } = pedal;

async function expect(line) {
  const answer = await sim.control(line);
  if (answer !== 'ok') throw new Error(`${line}: ${answer}`);
}

async function requestCount(type) {
  const answer = await sim.control(`requests ${type}`);
  const m = /^ok (\d+)$/.exec(answer);
  if (!m) throw new Error(`requests ${type}: ${answer}`);
  return Number(m[1]);
}

async function waitForWholeConnect() {
  await until(async () => (await connState(page)) === 'connected', 'the connect');
  await until(
    () => page.evaluate(() => document.getElementById('slots-status').textContent === '128 slots'),
    'the connect’s slot scan',
  );
  await until(async () => /viz on .* telemetry on/.test(await sim.control('streams')), 'both streams on');
}

try {
  await waitForWholeConnect();
  const image = (await page.evaluate(() => window.__VESPARO_BRIDGE__.invoke('preset_read', { slot: 100 }))).vps;
  const runs = [];
  for (let repeat = 0; repeat < REPEATS; repeat++) {
    await expect('silent DEVICE_INFO');
    const call = await page.evaluate(timeShellCallDuringSilentRequest);
    await until(() => page.evaluate(() => window.__waiting.answeredAt !== null), 'the silent request’s time-out');
    const silentAnswer = await page.evaluate(() => window.__waiting.answer);
    await expect('clear');

    // A write held by the pedal waits up to 3 s: a real click on a tab and a
    // screenshot meanwhile.
    await expect('hold PRESET_WRITE');
    let writes = await requestCount('PRESET_WRITE');
    await page.evaluate(startWaitingCall, ['preset_write', { slot: 100, vps: image }]);
    await until(async () => (await requestCount('PRESET_WRITE')) > writes, 'the write on the wire');
    const [tab, root] = repeat % 2 ? ['edit', 'editor'] : ['library', 'page-library'];
    let started = performance.now();
    await page.click(`#nav-${tab}`);
    await page.waitForFunction((id) => !document.getElementById(id).hidden, root);
    const tabMs = performance.now() - started;
    started = performance.now();
    await page.screenshot();
    const screenshotMs = performance.now() - started;
    const writeWaitedThrough = await page.evaluate(() => window.__waiting.answeredAt === null);
    await expect('release PRESET_WRITE');
    await until(() => page.evaluate(() => window.__waiting.answeredAt !== null), 'the write answered');

    // The same held write, and the pedal unplugged while it waits.
    await expect('hold PRESET_WRITE');
    await page.evaluate(() => {
      window.__unplug = { disconnectedAt: null };
      window.__VESPARO_BRIDGE__.listen('hid://disconnected', () => {
        window.__unplug.disconnectedAt ??= performance.now();
      });
    });
    writes = await requestCount('PRESET_WRITE');
    await page.evaluate(startWaitingCall, ['preset_write', { slot: 100, vps: image }]);
    await until(async () => (await requestCount('PRESET_WRITE')) > writes, 'the write on the wire');
    // Timed here, not in the page: a window held by the write would hold the
    // page's clock reading too.
    const unpluggedAt = performance.now();
    await expect('unplug');
    await page.waitForFunction(() => window.__unplug.disconnectedAt !== null, null, { timeout: GUARD_MS, polling: 1 });
    const disconnectedAt = performance.now();
    await page.waitForFunction(() => window.__waiting.answeredAt !== null, null, { timeout: GUARD_MS, polling: 1 });
    const answeredAt = performance.now();
    const answer = await page.evaluate(() => window.__waiting.answer);
    const run = {
      callMs: call.ms,
      callDuringRequest: call.requestWaiting,
      tabMs,
      writeWaitedThrough,
      screenshotMs,
      unplugToEventMs: disconnectedAt - unpluggedAt,
      unplugToAnswerMs: answeredAt - unpluggedAt,
      silentAnswer,
      writeAnswer: answer,
    };
    runs.push(run);
    console.log(
      `run ${repeat + 1}: during a silent request a shell call ${run.callMs.toFixed(1)} ms` +
        `${run.callDuringRequest ? '' : ' (the request had ended)'}; during a held write a tab ${run.tabMs.toFixed(0)} ms, ` +
        `a screenshot ${run.screenshotMs.toFixed(0)} ms${run.writeWaitedThrough ? '' : ' (the write ended first)'} | an unplug during a waiting write: the event after ` +
        `${run.unplugToEventMs.toFixed(1)} ms, the write answered after ${run.unplugToAnswerMs.toFixed(1)} ms ` +
        `(the silent request: ${run.silentAnswer}; the write: ${run.writeAnswer})`,
    );

    await expect('clear');
    await expect('plug');
    await until(async () => /^disconnected/.test(await connState(page)), 'the page disconnected');
    await page.evaluate(() => document.getElementById('hid-connect').click());
    await waitForWholeConnect();
  }
  const median = (key) => {
    const sorted = runs.map((r) => r[key]).sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)];
  };
  console.log(
    `median: shell call ${median('callMs').toFixed(1)} ms (goal ≤ ${CALL_GOAL_MS}), tab ${median('tabMs').toFixed(0)} ms, ` +
      `screenshot ${median('screenshotMs').toFixed(0)} ms; unplug to the page ${median('unplugToEventMs').toFixed(1)} ms ` +
      `(goal ≤ ${UNPLUG_GOAL_MS}), to the write's answer ${median('unplugToAnswerMs').toFixed(1)} ms`,
  );
  await writeFile(path.join(buildDir, 'waiting-pedal-bench.json'), JSON.stringify({ runs }, null, 2));
} finally {
  await pedal.stop();
}
