// The real program against the simulated pedal: page, bridge, facilities, events.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { artefactDir, invokeInPage, makeHome, removeHome, startProgram, waitFor, startSimulator } from '../support/index.mjs';

describe('the window against the simulated pedal', () => {
  let simulator;
  let home;
  let app;

  before(async () => {
    simulator = await startSimulator();
    home = await makeHome();
    app = await startProgram({ home, simulator: simulator.dir });
  });

  after(async () => {
    if (app) {
      const ended = await app.quit();
      assert.deepEqual(ended, { code: 0, signal: null }, app.stderr());
    }
    if (simulator) await simulator.stop();
    if (home) await removeHome(home);
  });

  it('shows the embedded page in the window main with its title, size and version', async () => {
    const { page } = app;
    assert.equal(page.url(), 'app://localhost/index.html');
    assert.equal(await page.title(), 'VESPARO Librarian');
    const size = await page.evaluate(() => [window.innerWidth, window.innerHeight]);
    assert.deepEqual(size, [1760, 980]);

    assert.deepEqual(await invokeInPage(page, 'plugin:app|version'), { ok: true, value: '1.0.1' });
    await page.waitForFunction(() => document.getElementById('app-version')?.textContent === 'v1.0.1', null, { timeout: 30_000 });

    await mkdir(artefactDir, { recursive: true });
    await page.screenshot({ path: path.join(artefactDir, 'window.png') });
  });

  it('carries commands through the bridge and rejects unknown names', async () => {
    const listed = await invokeInPage(app.page, 'list_hid_devices', {});
    assert.equal(listed.ok, true, JSON.stringify(listed));
    assert.equal(listed.value.length, 1);
    assert.equal(listed.value[0].path, path.join(simulator.dir, 'hid.sock'));
    assert.equal(listed.value[0].vendor_id, 0x0483);

    assert.deepEqual(await invokeInPage(app.page, 'foo', {}), {
      ok: false,
      error: 'Command foo not found',
    });
    // Argument errors come back as the dispatcher's text, unchanged.
    const badSlot = await invokeInPage(app.page, 'preset_read', { slot: 256 });
    assert.equal(badSlot.ok, false);
    assert.match(badSlot.error, /^invalid args `slot` for command `preset_read`: /);
  });

  it('refuses facility commands and addresses outside the permission set', async () => {
    const titleBar = await invokeInPage(app.page, 'plugin:window|set_title_bar_style', {
      style: 'overlay',
    });
    assert.equal(titleBar.ok, false);
    assert.match(titleBar.error, /^plugin:window\|set_title_bar_style not allowed/);

    for (const url of ['file:///etc/passwd', '/etc/passwd', 'javascript:alert(1)']) {
      assert.deepEqual(await invokeInPage(app.page, 'plugin:opener|open_url', { url }), {
        ok: false,
        error: `Not allowed to open url ${url}`,
      });
    }
  });

  it("delivers the pedal's notifications to page listeners and answers device commands", async () => {
    const { page } = app;
    await page.evaluate(() => {
      window.__e2eChanges = [];
      return window.__VESPARO_BRIDGE__.listen('hid://preset-change', (event) => {
        window.__e2eChanges.push(event);
      });
    });
    // The page may already have connected by itself at start-up.
    const connected = await invokeInPage(page, 'connect', {
      path: path.join(simulator.dir, 'hid.sock'),
    });
    assert.ok(connected.ok || connected.error === 'already connected', JSON.stringify(connected));

    const info = await invokeInPage(page, 'device_info', {});
    assert.equal(info.ok, true, JSON.stringify(info));
    assert.equal(info.value.product_id, 0x572b);

    // Sent again until it lands, in case the page's own connect flow reconnects meanwhile.
    const change = await waitFor(
      async () => {
        await simulator.control('select 7');
        return page.evaluate(() => window.__e2eChanges.find((e) => e.payload.slot === 7));
      },
      30_000,
      'a preset change in the page',
    );
    assert.deepEqual(change, {
      event: 'hid://preset-change',
      payload: { slot: 7, cause: 0 },
    });
  });
});
