// The program in a fresh home folder against a fresh simulated pedal, the way
// the suites and the benchmarks start it.
import { waitForConnState } from './page.mjs';
import { makeHome, removeHome, START_TIMEOUT_MS, startProgram } from './program.mjs';
import { startSimulator } from './simulator.mjs';

// `beforeStart(sim, home)` sets the pedal or the home folder up before the
// program first sees them; `program` and `env` (an object, or made from the
// home folder) and `screen` ({width, height}) go to startProgram. `stop()` ends
// and removes all of it.
export async function startWithPedal({ storage = false, pace = false, beforeStart, program, env, screen } = {}) {
  const home = await makeHome();
  let sim;
  let app;
  const stop = async () => {
    if (app) await app.quit();
    if (sim) await sim.stop();
    await removeHome(home);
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
