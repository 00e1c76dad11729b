// One program for a describe block: started in a fresh home folder before its
// tests, ended and its home removed after them.
import { mkdir } from 'node:fs/promises';
import { after, before } from 'node:test';
import { artefactDir, makeHome, removeHome, startProgram } from './program.mjs';

// `program.app` is the running program; a test that restarts it stores the new one there.
export function programForSuite() {
  const program = { home: undefined, app: undefined };

  before(async () => {
    program.home = await makeHome();
    program.app = await startProgram({ home: program.home });
    await mkdir(artefactDir, { recursive: true });
  });

  after(async () => {
    if (program.app) await program.app.quit();
    if (program.home) await removeHome(program.home);
  });

  return program;
}
