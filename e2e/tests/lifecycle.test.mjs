// Start-up and end of the program: exit statuses, storage across restarts.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import {
  brokenConfigProgramPath,
  connectToPage,
  invokeInPage,
  START_TIMEOUT_MS,
  waitFor,
  makeHome,
  programEnvironment,
  programPath,
  removeHome,
  runToEnd,
  startProgram,
} from '../support/index.mjs';

describe('start-up and end', () => {
  it("keeps the page's local storage across a restart and ends with status 0", async () => {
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

  it('restarts when the page asks the process facility', async () => {
    const home = await makeHome();
    let second;
    try {
      const first = await startProgram({ home });
      await first.page.evaluate(() => localStorage.setItem('e2e.before-restart', 'yes'));
      // Asked after this evaluation returns: the program may be gone before any answer.
      await first.page.evaluate(() => {
        setTimeout(() => window.__VESPARO_BRIDGE__.invoke('plugin:process|restart', {}), 0);
      });
      assert.deepEqual(await first.exited, { code: 0, signal: null }, first.stderr());
      await first.browser.close().catch(() => {});

      // The new process inherits the environment, debugging port included.
      second = await waitFor(() => connectToPage(first.endpoint), START_TIMEOUT_MS, 'the restarted program');
      assert.equal(await second.page.evaluate(() => localStorage.getItem('e2e.before-restart')), 'yes');
    } finally {
      if (second) {
        await invokeInPage(second.page, 'plugin:process|exit', { code: 0 }).catch(() => {});
        await second.browser.close().catch(() => {});
      }
      await removeHome(home);
    }
  });

  it('a second start on the same data folder hands over to the running window and ends; the first goes on', async () => {
    const home = await makeHome();
    try {
      const first = await startProgram({ home });
      const second = await runToEnd(programPath, programEnvironment({ home }));
      assert.equal(second.code, 0, second.stderr);
      assert.match(
        second.stderr,
        new RegExp(
          `^vesparo-librarian: another VESPARO Librarian is already running with the data folder ${home}/data/\\S*; its window was brought to the front$`,
          'm',
        ),
      );
      assert.deepEqual(await invokeInPage(first.page, 'library_list', {}), { ok: true, value: [] });
      assert.deepEqual(await first.quit(), { code: 0, signal: null });
    } finally {
      await removeHome(home);
    }
  });

  it('ends with status 101 and says so when the window cannot be shown at all', async () => {
    const home = await makeHome();
    try {
      const env = { ...programEnvironment({ home }), QT_QPA_PLATFORM: 'no-such-platform' };
      const result = await runToEnd(programPath, env);
      assert.equal(result.code, 101, result.stderr);
      assert.match(result.stderr, /^vesparo-librarian: error while running the application: /m);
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
      assert.equal(lines.at(-1), 'vesparo-librarian: the generated application context failed during its creation');
    } finally {
      await removeHome(home);
    }
  });
});
