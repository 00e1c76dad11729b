// The page's frame in the real window: pages and tabs, the start on EDIT after
// a restart, and the content security policy as the engine applies it.
import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, it } from 'node:test';
import { artefactDir, startProgram, programForSuite } from '../support/index.mjs';

const VIEWS = ['edit', 'library', 'storage', 'firmware'];
const ROOTS = { edit: 'editor', library: 'page-library', storage: 'page-storage', firmware: 'page-firmware' };

function frameState(page) {
  return page.evaluate((roots) => {
    const shown = Object.entries(roots)
      .filter(([, id]) => !document.getElementById(id).hidden)
      .map(([view]) => view);
    const active = [...document.querySelectorAll('.nav-tab.active')].map((tab) => tab.id);
    const visible = (id) => getComputedStyle(document.getElementById(id)).display !== 'none';
    return {
      shown,
      active,
      view: localStorage.getItem('ui.view'),
      nameFieldVisible: visible('hdr-name'),
      connectVisible: visible('hid-connect'),
      disconnectVisible: visible('hid-disconnect'),
      state: document.getElementById('conn-state').textContent,
      drawersHidden: document.getElementById('log-drawer').hidden && document.getElementById('legacy').hidden,
    };
  }, ROOTS);
}

describe('the page frame in the window', () => {
  const program = programForSuite();

  it('switches between the four pages from the tabs', async () => {
    const { page } = program.app;
    for (const view of [...VIEWS.slice(1), 'edit']) {
      await page.click(`#nav-${view}`);
      const state = await frameState(page);
      assert.deepEqual(state.shown, [view]);
      assert.deepEqual(state.active, [`nav-${view}`]);
      assert.equal(state.view, view);
      assert.equal(state.nameFieldVisible, view === 'edit');
      assert.equal(state.connectVisible, true);
      assert.equal(state.disconnectVisible, false);
      await page.screenshot({ path: path.join(artefactDir, `page-${view}.png`) });
    }
  });

  it('keeps the tabs and the header in place between a page that scrolls and one that does not', async () => {
    const { page } = program.app;
    const places = () =>
      page.evaluate(() =>
        ['nav-edit', 'nav-site', 'hid-connect'].map((id) => Math.round(document.getElementById(id).getBoundingClientRect().x)),
      );
    await page.click('#nav-storage');
    const unscrolled = await places();
    await page.click('#nav-edit');
    // The EDIT page taller than the window, as it is with every band filled.
    await page.evaluate(() => {
      const filler = document.createElement('div');
      filler.id = 'test-filler';
      filler.style.height = '3000px';
      document.getElementById('editor').append(filler);
    });
    const scrolled = await places();
    await page.evaluate(() => document.getElementById('test-filler').remove());
    assert.deepEqual(scrolled, unscrolled);
  });

  it('starts on EDIT after a restart, whatever page was shown last', async () => {
    await program.app.page.click('#nav-firmware');
    assert.equal((await frameState(program.app.page)).view, 'firmware');
    assert.deepEqual(await program.app.quit(), { code: 0, signal: null });

    program.app = await startProgram({ home: program.home });
    const { page } = program.app;
    await page.waitForFunction(() => localStorage.getItem('ui.view') === 'edit', null, {
      timeout: 30_000,
    });
    const state = await frameState(page);
    assert.deepEqual(state.shown, ['edit']);
    assert.deepEqual(state.active, ['nav-edit']);
    assert.equal(state.state, 'disconnected');
    assert.equal(state.drawersHidden, true);
    const offline = await page.evaluate(() => {
      const note = document.getElementById('editor-offline-note');
      return document.getElementById('editor').classList.contains('offline') && getComputedStyle(note).display !== 'none';
    });
    assert.equal(offline, true);
  });

  it('blocks inline scripts and outside images under its content security policy', async () => {
    const outcome = await program.app.page.evaluate(
      () =>
        new Promise((resolve) => {
          const violations = [];
          const script = document.createElement('script');
          const img = document.createElement('img');
          const finish = () => {
            script.remove();
            img.remove();
            resolve({ inlineRan: window.__inlineRan === true, violations });
          };
          // Only a guard against a hang: each refusal reports itself.
          const guard = setTimeout(finish, 20_000);
          document.addEventListener('securitypolicyviolation', (e) => {
            violations.push(e.violatedDirective);
            const seen = (name) => violations.some((d) => d.startsWith(name));
            if (seen('script-src') && seen('img-src')) {
              clearTimeout(guard);
              finish();
            }
          });
          script.textContent = 'window.__inlineRan = true;';
          document.head.appendChild(script);
          img.src = 'https://example.com/pixel.png';
          document.body.appendChild(img);
        }),
    );
    assert.equal(outcome.inlineRan, false);
    assert.ok(
      outcome.violations.some((d) => d.startsWith('script-src')),
      outcome.violations.join(),
    );
    assert.ok(
      outcome.violations.some((d) => d.startsWith('img-src')),
      outcome.violations.join(),
    );
  });
});
