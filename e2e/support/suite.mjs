// One program for a describe block: started in a fresh home folder before its
// tests, ended and its home removed after them. A test during which the page had
// an uncaught error fails.
import { mkdir } from 'node:fs/promises';
import { after, afterEach, before } from 'node:test';
import { artefactDir, makeHome, removeHome, startProgram } from './program.mjs';
import { READY, startWithPedal } from './withPedal.mjs';

// `program.app` is the running program; a test that restarts it stores the new one there.
export function programForSuite() {
  const program = { home: undefined, app: undefined };

  before(async () => {
    program.home = await makeHome();
    program.app = await startProgram({ home: program.home });
    await mkdir(artefactDir, { recursive: true });
  });

  afterEach(() => program.app?.checkPageErrors());

  after(async () => {
    try {
      if (program.app) await program.app.quit();
    } finally {
      if (program.home) await removeHome(program.home);
    }
  });

  return program;
}

// The same against a fresh simulated pedal: `home`, `sim`, `app` and `page` are
// there for the suite's own before hooks and its tests. `ready` names what to
// wait for before the first test (a key of READY); the other options are
// startWithPedal's.
export function pedalProgramForSuite({ ready, ...options } = {}) {
  const suite = { home: undefined, sim: undefined, app: undefined, page: undefined, stop: undefined };

  before(async () => {
    await mkdir(artefactDir, { recursive: true });
    Object.assign(suite, await startWithPedal(options));
    if (ready) await READY[ready](suite.page);
  });

  afterEach(() => suite.app?.checkPageErrors());

  after(async () => {
    if (suite.stop) await suite.stop();
  });

  return suite;
}
