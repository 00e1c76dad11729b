// Start-up and end of the program: exit statuses, storage across restarts.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import {
  brokenConfigProgramPath,
  makeHome,
  programEnvironment,
  removeHome,
  runToEnd,
  startProgram,
} from '../support/program.mjs';

describe('start-up and end', () => {
  it('keeps the page\'s local storage across a restart and ends with status 0', async () => {
    const home = await makeHome();
    try {
      const first = await startProgram({ home });
      await first.page.evaluate(() => localStorage.setItem('e2e.marker', 'kept'));
      assert.deepEqual(await first.quit(), { code: 0, signal: null });

      const second = await startProgram({ home });
      const kept = await second.page.evaluate(() => localStorage.getItem('e2e.marker'));
      assert.deepEqual(await second.quit(), { code: 0, signal: null });
      assert.equal(kept, 'kept');
    } finally {
      await removeHome(home);
    }
  });

  it('ends with status 101 and says so when the application context cannot be built', async () => {
    const home = await makeHome();
    try {
      const result = await runToEnd(brokenConfigProgramPath, programEnvironment({ home }));
      assert.equal(result.code, 101, result.stderr);
      const lines = result.stderr.trim().split('\n');
      assert.match(result.stderr, /thread 'app-context' failed: version 1\.0 is not a semantic version/);
      assert.equal(
        lines.at(-1),
        'vesparo-librarian: the generated application context failed during its creation',
      );
    } finally {
      await removeHome(home);
    }
  });
});
