// The update offer in the real window: a build of the program that trusts a test key and
// asks the release server started here (on a free port of 127.0.0.1), with a stand-in
// installer that copies the package it is handed into a folder of the test's.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { existsSync } from 'node:fs';
import { mkdir, mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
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

// Resolves to the server and the port it took.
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
      '--lifetime',
      '600',
    ],
    { stdio: ['ignore', 'pipe', 'inherit'] },
  );
  return new Promise((resolve, reject) => {
    child.on('error', reject);
    child.on('exit', (code) => reject(new Error(`the release server ended (${code})`)));
    child.stdout.once('data', (line) => resolve({ child, port: Number(String(line).trim()) }));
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

  const at = (file) => `https://127.0.0.1:${server.port}/${file}`;

  // The program with its own temporary folder; `env` may shorten its download limits.
  async function start({ home, env = {} } = {}) {
    home ??= await makeHome();
    const installs = path.join(home, 'installs');
    const temporary = path.join(home, 'tmp');
    await mkdir(installs, { recursive: true });
    await mkdir(temporary, { recursive: true });
    const app = await startProgram({
      home,
      program: programPath,
      env: {
        VESPARO_STAND_IN_INSTALLS: installs,
        VESPARO_LOCAL_RELEASE_PORT: String(server.port),
        TMPDIR: temporary,
        ...env,
      },
    });
    return { home, installs, temporary, app };
  }

  const updateFolders = async (temporary) => (await readdir(temporary)).filter((name) => name.startsWith('vesparo-update-'));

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
    server?.child.removeAllListeners('exit');
    server?.child.kill();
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

  // Each hostile server ends the download with its own text; nothing of it stays on the
  // disk, and the badge starts a new attempt at once.
  const hostileServers = [
    {
      server: 'sends without end, announcing no length',
      file: 'endless/package.deb',
      env: { VESPARO_TEST_MAX_PACKAGE_BYTES: String(2 << 20) },
      error: `update download failed: the server sent more than the ${2 << 20} bytes an update may have`,
    },
    {
      server: 'announces 8 GiB',
      file: 'overlong/package.deb',
      error: `update download refused: the package announces ${8 * 2 ** 30} bytes, more than the ${256 << 20} an update may have`,
    },
    {
      server: 'trickles a byte at a time',
      file: 'trickle/package.deb',
      // Each byte comes well within the stall time-out; only the deadline ends it.
      env: { VESPARO_TEST_STALL_MS: '2000', VESPARO_TEST_DEADLINE_MS: '3000' },
      error: 'update download failed: not complete after 3 seconds',
    },
    {
      server: 'goes silent after the headers',
      file: 'stalled/package.deb',
      env: { VESPARO_TEST_STALL_MS: '2000' },
      error: 'update download failed: nothing arrived for 2 seconds',
    },
    {
      server: 'sends more than the disk holds',
      file: 'package.deb',
      smallDisk: true,
      error: (temporary) => `update download failed: the disk holding ${temporary} is full`,
    },
  ];
  for (const hostile of hostileServers) {
    it(`gives up a download from a server that ${hostile.server}`, async (t) => {
      await publish(release(at(hostile.file), 'Fixes.'));
      const home = await makeHome();
      const temporary = path.join(home, 'tmp');
      if (hostile.smallDisk) {
        // Smaller than the package: the download fills it.
        await mkdir(temporary);
        try {
          execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=256k', 'tmpfs', temporary], { stdio: 'ignore' });
        } catch {
          await removeHome(home);
          return t.skip('mounting a small file system needs root');
        }
      }
      const { app } = await start({ home, env: hostile.env });
      try {
        const { page } = app;
        const error = typeof hostile.error === 'function' ? hostile.error(temporary) : hostile.error;
        const failures = async () =>
          (await textOf(page, 'event-log'))
            .split('app update failed: ')
            .slice(1)
            .map((line) => line.split('\n')[0]);
        await waitFor(async () => !(await hiddenOf(page, 'update-modal')), GUARD_MS, 'the update dialog');
        await click(page, 'update-now');
        await waitFor(async () => (await failures()).length === 1, GUARD_MS, 'the failure');
        assert.deepEqual(await failures(), [error]);
        assert.equal(await hiddenOf(page, 'busy-overlay'), true);
        assert.deepEqual(await updateFolders(temporary), []);

        await click(page, 'hdr-update');
        await waitFor(async () => (await failures()).length === 2, GUARD_MS, 'the second failure');
        assert.deepEqual(await failures(), [error, error]);
      } finally {
        await app.quit();
        if (hostile.smallDisk) execFileSync('umount', ['-l', temporary], { stdio: 'ignore' });
        await removeHome(home);
      }
    });
  }

  it('ends a download when the program exits, and clears what a kill left at the next start', async () => {
    await publish(release(at('trickle/package.deb'), 'Fixes.'));
    const startDownload = async () => {
      const started = await start({ home });
      await waitFor(async () => !(await hiddenOf(started.app.page, 'update-modal')), GUARD_MS, 'the update dialog');
      await click(started.app.page, 'update-now');
      await waitFor(async () => (await updateFolders(started.temporary)).length === 1, GUARD_MS, 'the download');
      return started;
    };
    const home = await makeHome();
    let app;
    try {
      let temporary;
      ({ app, temporary } = await startDownload());
      await invokeInPage(app.page, 'plugin:process|exit', { code: 0 }).catch(() => {});
      const guard = new Promise((resolve) => setTimeout(() => resolve('still running'), GUARD_MS));
      assert.deepEqual(await Promise.race([app.exited, guard]), { code: 0, signal: null });
      await app.browser.close().catch(() => {});
      assert.deepEqual(await updateFolders(temporary), []);

      ({ app } = await startDownload());
      app.child.kill('SIGKILL');
      await app.exited;
      await app.browser.close().catch(() => {});
      const left = await updateFolders(temporary);
      assert.equal(left.length, 1);

      await publish('{}');
      ({ app } = await start({ home }));
      assert.deepEqual(await updateFolders(temporary), []);
    } finally {
      await app?.quit();
      await removeHome(home);
    }
  });

  // A release description that never comes whole ends the check with its own text, told
  // in the log as every failed check is; no badge and no dialog appear.
  const hostileChecks = [
    {
      server: 'trickles it a byte at a time',
      path: 'trickle/release.json',
      env: { VESPARO_TEST_CHECK_DEADLINE_MS: '3000' },
      error: 'update check failed: not complete after 3 seconds',
    },
    {
      server: 'announces 8 GiB for it',
      path: 'overlong/release.json',
      error: `update check refused: the release description announces ${8 * 2 ** 30} bytes, more than the ${1 << 20} it may have`,
    },
    {
      server: 'sends it without end',
      path: 'endless/release.json',
      error: `update check failed: the server sent more than the ${1 << 20} bytes a release description may have`,
    },
  ];
  for (const hostile of hostileChecks) {
    it(`gives up a check against a server that ${hostile.server}`, async () => {
      await publish(release(at('package.deb'), 'Fixes.'));
      const { home, app } = await start({ env: { VESPARO_LOCAL_RELEASE_PATH: hostile.path, ...hostile.env } });
      try {
        const { page } = app;
        const failures = async () =>
          (await textOf(page, 'event-log'))
            .split('app update check failed: ')
            .slice(1)
            .map((line) => line.split('\n')[0]);
        await waitFor(async () => (await failures()).length === 1, GUARD_MS, 'the failed check');
        assert.deepEqual(await failures(), [hostile.error]);
        assert.equal(await hiddenOf(page, 'hdr-update'), true);
        assert.equal(await hiddenOf(page, 'update-modal'), true);
      } finally {
        await app.quit();
        await removeHome(home);
      }
    });
  }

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
