// The program in a fresh home folder against a fresh simulated pedal, the way
// the suites and the benchmarks start it.
import { pageBuffer, waitForConnState } from './page.mjs';
import { makeHome, removeHome, START_TIMEOUT_MS, startProgram, waitFor } from './program.mjs';
import { pedalImage, startSimulator } from './simulator.mjs';

// `beforeStart(sim, home)` sets the pedal or the home folder up before the
// program first sees them; `program` and `env` (an object, or made from the
// home folder) and `screen` ({width, height}) go to startProgram. `stop()` ends
// and removes all of it.
export async function startWithPedal({ storage = false, pace = false, beforeStart, program, env, screen } = {}) {
  const home = await makeHome();
  let sim;
  let app;
  const stop = async () => {
    try {
      if (app) await app.quit();
    } finally {
      if (sim) await sim.stop();
      await removeHome(home);
    }
  };
  try {
    sim = await startSimulator({ storage, pace });
    if (beforeStart) await beforeStart(sim, home);
    const programEnv = typeof env === 'function' ? env(home) : env;
    app = await startProgram({ home, simulator: sim.dir, program, env: programEnv, screen });
  } catch (error) {
    await stop().catch(() => {});
    throw error;
  }
  return { home, sim, app, page: app.page, stop };
}

export async function waitUntilConnected(page, timeoutMs = START_TIMEOUT_MS) {
  await waitForConnState(page, 'connected', timeoutMs);
}

// What a suite may wait for before its first test, by name.
export const READY = {
  connected: (page) => waitUntilConnected(page),
  // Connected, and the page holds the pedal's edit buffer.
  'sound read': async (page) => {
    await waitUntilConnected(page);
    await waitFor(async () => (await pageBuffer(page)) !== null, START_TIMEOUT_MS, 'the first read of the buffer');
  },
  // The EDIT page takes input: the pedal is connected and its sound read.
  'editor online': (page) =>
    page.waitForFunction(() => !document.getElementById('editor').classList.contains('offline'), null, {
      timeout: START_TIMEOUT_MS,
    }),
};

/** Waits until the page's copy equals the pedal's edit buffer. */
export async function waitPageInStep(page, sim, timeoutMs = START_TIMEOUT_MS) {
  await waitFor(
    async () => JSON.stringify(await pageBuffer(page)) === JSON.stringify(await pedalImage(sim, 'edit-buffer')),
    timeoutMs,
    'the page to show the pedal’s sound',
  );
}
