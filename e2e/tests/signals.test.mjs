// A stop asked by the system (logout, shutdown, kill, Ctrl+C, a closed terminal) ends
// the program as closing its window does: status 0, and the page's storage written.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { makeHome, removeHome, startProgram } from '../support/index.mjs';

describe('ending on a signal', () => {
  it('keeps what the page stored just before SIGTERM, SIGINT or SIGHUP and ends with status 0', async () => {
    const home = await makeHome();
    try {
      let expected = null;
      for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
        const app = await startProgram({ home });
        assert.equal(await app.page.evaluate(() => localStorage.getItem('e2e.signal')), expected);
        await app.page.evaluate((value) => localStorage.setItem('e2e.signal', value), signal);
        app.child.kill(signal);
        assert.deepEqual(await app.exited, { code: 0, signal: null }, `${signal}: ${app.stderr()}`);
        await app.browser.close().catch(() => {});
        expected = signal;
      }
      const last = await startProgram({ home });
      const kept = await last.page.evaluate(() => localStorage.getItem('e2e.signal'));
      assert.deepEqual(await last.quit(), { code: 0, signal: null });
      assert.equal(kept, 'SIGHUP');
    } finally {
      await removeHome(home);
    }
  });
});
