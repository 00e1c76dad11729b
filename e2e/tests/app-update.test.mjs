// The update offer in the real window: a build of the program whose configuration
// names a release server on 127.0.0.1 and a test key, with a stand-in installer
// that copies the package it is handed into a folder of the test's.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { existsSync, readFileSync } from 'node:fs';
import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import {
  artefactDir,
  buildDir,
  connectToPage,
  invokeInPage,
  makeHome,
  removeHome,
  root,
  START_TIMEOUT_MS,
  startProgram,
  waitFor,
  click,
  hiddenOf,
  textOf,
} from '../support/index.mjs';

const programPath = path.join(buildDir, 'tests/updater/vesparo-librarian-local-release');
const keys = path.join(buildDir, 'tests/updater/local-release');
const serverScript = path.join(root, 'tests/updater/release_server.py');
// The check runs 3 s after start-up; the rest is a guard against a hang.
const GUARD_MS = 30_000;

function configuredPort() {
  const app = JSON.parse(readFileSync(path.join(keys, 'app.json'), 'utf8'));
  return Number(new URL(app.plugins.updater.endpoints[0]).port);
}

function startReleaseServer(www) {
  const child = spawn(
    'python3',
    [
      serverScript,
      '--root',
      www,
      '--cert',
      path.join(keys, 'cert.pem'),
      '--key',
      path.join(keys, 'key.pem'),
      '--port',
      String(configuredPort()),
      '--lifetime',
      '600',
    ],
    { stdio: ['ignore', 'pipe', 'inherit'] },
  );
  return new Promise((resolve, reject) => {
    child.on('error', reject);
    child.on('exit', (code) => reject(new Error(`the release server ended (${code})`)));
    child.stdout.once('data', () => resolve(child));
  });
}

describe('the update offer against a local release server', { skip: !existsSync(programPath) }, () => {
  let www;
  let server;
  let signature;
  const packageBytes = randomBytes(640 * 1024);

  async function publish(release) {
    const text = typeof release === 'string' ? release : JSON.stringify(release);
    await writeFile(path.join(www, 'release.json'), text);
  }

  function release(url, notes) {
    return {
      version: '1.0.2',
      notes,
      pub_date: '2026-12-01T10:00:00Z',
      platforms: { 'linux-x86_64': { url, signature } },
    };
  }

  const at = (file) => `https://127.0.0.1:${configuredPort()}/${file}`;

  async function start() {
    const home = await makeHome();
    const installs = path.join(home, 'installs');
    await mkdir(installs);
    const app = await startProgram({
      home,
      program: programPath,
      env: { VESPARO_STAND_IN_INSTALLS: installs },
    });
    return { home, installs, app };
  }

  before(async () => {
    await mkdir(artefactDir, { recursive: true });
    www = await mkdtemp(path.join(os.tmpdir(), 'vesparo-e2e-www-'));
    await writeFile(path.join(www, 'package.deb'), packageBytes);
    execFileSync(
      'minisign',
      [
        '-S',
        '-s',
        path.join(keys, 'release.key'),
        '-m',
        path.join(www, 'package.deb'),
        '-x',
        path.join(www, 'package.deb.minisig'),
      ],
      { stdio: 'ignore' },
    );
    signature = (await readFile(path.join(www, 'package.deb.minisig'))).toString('base64');
    const tampered = Buffer.from(packageBytes);
    tampered[1000] ^= 0x40;
    await writeFile(path.join(www, 'tampered.deb'), tampered);
    server = await startReleaseServer(www);
  });

  after(async () => {
    server?.removeAllListeners('exit');
    server?.kill();
    if (www) await rm(www, { recursive: true, force: true });
  });

  it('offers the update with its notes as text, downloads with the bar, installs and relaunches', async () => {
    const notes = '  <b>Faster</b> backups <img src=x onerror="window.__hacked = 1">\n\nSecond line.\n';
    await publish(release(at('slow/package.deb'), notes));
    const { home, installs, app } = await start();
    let second;
    try {
      const { page } = app;
      await waitFor(async () => !(await hiddenOf(page, 'update-modal')), GUARD_MS, 'the update dialog');
      assert.equal(await hiddenOf(page, 'hdr-update'), false);
      assert.equal(await textOf(page, 'hdr-update'), 'UPDATE v1.0.2');
      assert.equal(
        await textOf(page, 'update-msg'),
        'A new version 1.0.2 is available (you have 1.0.1). Update and restart now? ' +
          'Your current sound is safe — it lives on the pedal.',
      );
      assert.equal(await textOf(page, 'update-notes'), notes.trim());
      assert.equal(await page.evaluate(() => document.getElementById('update-notes').children.length), 0);
      assert.equal(await page.evaluate(() => window.__hacked), undefined);
      assert.match(await textOf(page, 'event-log'), /app update available: 1\.0\.1 -> 1\.0\.2/);
      await page.screenshot({ path: path.join(artefactDir, 'update-dialog.png') });

      await click(page, 'update-now');
      await waitFor(
        async () => /^downloading \d+% \(\d+\/640 KB\)$/.test(await textOf(page, 'busy-sub')),
        GUARD_MS,
        'the download progress',
      );
      assert.equal(await hiddenOf(page, 'busy-prog'), false);
      assert.equal(await textOf(page, 'busy-text'), 'Downloading update 1.0.2… The app will restart when done.');
      await page.screenshot({ path: path.join(artefactDir, 'update-downloading.png') });

      // Installed, then the program ends and starts itself again.
      assert.deepEqual(await app.exited, { code: 0, signal: null }, app.stderr());
      await app.browser.close().catch(() => {});
      assert.deepEqual(await readFile(path.join(installs, 'installed.deb')), packageBytes);
      second = await waitFor(() => connectToPage(app.endpoint), START_TIMEOUT_MS, 'the relaunched program');
    } finally {
      if (second) {
        await invokeInPage(second.page, 'plugin:process|exit', { code: 0 }).catch(() => {});
        await second.browser.close().catch(() => {});
      } else {
        await app.quit();
      }
      await removeHome(home);
    }
  });

  it('ends a package with a bad signature in "app update failed" and keeps the badge', async () => {
    await publish(release(at('tampered.deb'), 'Fixes.'));
    const { home, installs, app } = await start();
    try {
      const { page } = app;
      await waitFor(async () => !(await hiddenOf(page, 'update-modal')), GUARD_MS, 'the update dialog');
      await click(page, 'update-now');
      await waitFor(async () => /app update failed: .+/.test(await textOf(page, 'event-log')), GUARD_MS, 'the failure');
      assert.equal(await hiddenOf(page, 'busy-overlay'), true);
      assert.equal(await hiddenOf(page, 'hdr-update'), false);
      assert.equal(existsSync(path.join(installs, 'installed.deb')), false);
      await page.screenshot({ path: path.join(artefactDir, 'update-failed.png') });
    } finally {
      await app.quit();
      await removeHome(home);
    }
  });

  it('shows nearly a megabyte of notes as text that scrolls, with the buttons in reach', async () => {
    // The shell refuses a description of more than 1 MiB as a failed check.
    const notes = '<p>Fixed <i>everything</i>.</p> '.repeat(29_000);
    await publish(release(at('package.deb'), notes));
    const { home, app } = await start();
    try {
      const { page } = app;
      await waitFor(async () => !(await hiddenOf(page, 'update-modal')), GUARD_MS, 'the update dialog');
      const shown = await page.evaluate(() => {
        const notes = document.getElementById('update-notes');
        const later = document.getElementById('update-later').getBoundingClientRect();
        return {
          length: notes.textContent.length,
          children: notes.children.length,
          laterInView: later.top >= 0 && later.bottom <= window.innerHeight,
        };
      });
      assert.deepEqual(shown, { length: notes.trim().length, children: 0, laterInView: true });
      await page.screenshot({ path: path.join(artefactDir, 'update-long-notes.png') });
      await click(page, 'update-later');
      assert.equal(await hiddenOf(page, 'update-modal'), true);
      assert.equal(await hiddenOf(page, 'hdr-update'), false);
    } finally {
      await app.quit();
      await removeHome(home);
    }
  });

  it('says a release description that is not JSON only in the log', async () => {
    await publish('<html>not a release</html>');
    const { home, app } = await start();
    try {
      const { page } = app;
      await waitFor(
        async () => /app update check failed: .+/.test(await textOf(page, 'event-log')),
        GUARD_MS,
        'the failed check',
      );
      assert.equal(await hiddenOf(page, 'hdr-update'), true);
      assert.equal(await hiddenOf(page, 'update-modal'), true);
    } finally {
      await app.quit();
      await removeHome(home);
    }
  });
});
