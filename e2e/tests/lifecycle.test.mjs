// Start-up and end of the program: exit statuses, storage across restarts.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { lstat, readdir, stat } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { describe, it } from 'node:test';
import {
  brokenConfigProgramPath,
  connectToPage,
  dataFolderIn,
  freePort,
  handoverTestProgramPath,
  invokeInPage,
  invokePath,
  launchProgram,
  START_TIMEOUT_MS,
  waitFor,
  makeHome,
  programEnvironment,
  programPath,
  removeHome,
  runToEnd,
  startDisplay,
  startProgram,
} from '../support/index.mjs';

// The environment of a start over a remote shell or from a script: no display, and no
// platform chosen for the window system.
function withoutDisplay(env) {
  const headless = { ...env };
  delete headless.DISPLAY;
  delete headless.WAYLAND_DISPLAY;
  delete headless.QT_QPA_PLATFORM;
  return headless;
}

// What the window system's toolkit says as it gives up when it cannot start at all.
const TOOLKIT_TEXT = /no Qt platform plugin could be initialized|Reinstalling the application/;

describe('start-up and end', () => {
  it("keeps the page's local storage across a restart and ends with status 0", async () => {
    const home = await makeHome();
    let first;
    let second;
    try {
      first = await startProgram({ home });
      await first.page.evaluate(() => localStorage.setItem('e2e.marker', 'kept'));
      assert.deepEqual(await first.quit(), { code: 0, signal: null });

      second = await startProgram({ home });
      const kept = await second.page.evaluate(() => localStorage.getItem('e2e.marker'));
      assert.deepEqual(await second.quit(), { code: 0, signal: null });
      assert.equal(kept, 'kept');
    } finally {
      await first?.kill();
      await second?.kill();
      await removeHome(home);
    }
  });

  it('restarts when the page asks the process facility', async () => {
    const home = await makeHome();
    let first;
    let second;
    try {
      first = await startProgram({ home });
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
      await first?.kill();
      if (second) {
        await invokeInPage(second.page, 'plugin:process|exit', { code: 0 }).catch(() => {});
        await second.browser.close().catch(() => {});
      }
      await removeHome(home);
    }
  });

  it('a second start on the same data folder hands over to the running window and ends; the first goes on', async () => {
    const home = await makeHome();
    let first;
    try {
      first = await startProgram({ home });
      // The second start bounds its own wait for the window; this only ends a hang, and
      // the second start with it.
      const second = await runToEnd(programPath, programEnvironment({ home }), 3 * START_TIMEOUT_MS);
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
      await first?.kill();
      await removeHome(home);
    }
  });

  it('a second start without a display hands over to the running window, which listens only in the private runtime folder', async () => {
    const home = await makeHome();
    let first;
    try {
      first = await startProgram({ home });
      const second = await runToEnd(programPath, withoutDisplay(programEnvironment({ home })), 3 * START_TIMEOUT_MS);
      assert.equal(second.code, 0, second.stderr);
      assert.match(
        second.stderr,
        new RegExp(
          `^vesparo-librarian: another VESPARO Librarian is already running with the data folder ${home}/data/\\S*; its window was brought to the front$`,
          'm',
        ),
      );
      assert.doesNotMatch(second.stderr, TOOLKIT_TEXT);

      // The runtime folder the test gives it is the user's alone; nothing of the hand-over
      // is in the shared temporary folder, where anybody could make its name first.
      const runtime = path.join(home, 'runtime');
      const folder = await stat(runtime);
      assert.equal(folder.mode & 0o777, 0o700);
      assert.equal(folder.uid, process.getuid());
      const entries = await readdir(runtime);
      const sockets = [];
      for (const name of entries) {
        if ((await lstat(path.join(runtime, name))).isSocket()) sockets.push(name);
      }
      assert.equal(sockets.length, 1, entries.join(', '));
      assert.match(sockets[0], /^vesparo-librarian-[0-9a-f]{16}$/);
      await assert.rejects(lstat(path.join(os.tmpdir(), sockets[0])), { code: 'ENOENT' });

      assert.deepEqual(await first.quit(), { code: 0, signal: null });
    } finally {
      await first?.kill();
      await removeHome(home);
    }
  });

  it('a second start without a display that cannot hand over says on its standard error alone that the data folder is held, and ends with status 101', async () => {
    const home = await makeHome();
    let first;
    let stopped = false;
    try {
      first = await startProgram({ home });
      process.kill(first.child.pid, 'SIGSTOP');
      stopped = true;
      // No message waits for a user: the start ends by itself after the test build's bound.
      const second = await runToEnd(
        handoverTestProgramPath,
        { ...withoutDisplay(programEnvironment({ home })), VESPARO_TEST_HANDOVER_BOUND_MS: '5000' },
        3 * START_TIMEOUT_MS,
      );
      assert.equal(second.code, 101, second.stderr);
      const folder = `${home}/data/\\S*`;
      assert.match(
        second.stderr,
        new RegExp(
          `^vesparo-librarian: another VESPARO Librarian is already running with the data folder ${folder}; waiting for it to answer$`,
          'm',
        ),
      );
      assert.match(
        second.stderr.trim().split('\n').at(-1),
        new RegExp(
          `^vesparo-librarian: another VESPARO Librarian is running with the data folder ${folder} but does not answer$`,
        ),
      );
      assert.doesNotMatch(second.stderr, TOOLKIT_TEXT);

      process.kill(first.child.pid, 'SIGCONT');
      stopped = false;
      assert.deepEqual(await first.quit(), { code: 0, signal: null });
    } finally {
      if (stopped) process.kill(first.child.pid, 'SIGCONT');
      await first?.kill();
      await removeHome(home);
    }
  });

  // Where a second start runs decides only whether a notice can be shown, never whether it
  // hands over: the hand-over needs no window, and a refusal nobody could see in a window
  // ends by itself, on standard error.
  it('a second start hands over wherever it runs, and where no window can be seen a refusal ends by itself with status 101', async () => {
    const home = await makeHome();
    let first;
    let stopped = false;
    const starts = [
      // A desktop that exports its platform, seen over a remote shell.
      ['no display, the X platform chosen', { ...withoutDisplay(programEnvironment({ home })), QT_QPA_PLATFORM: 'xcb' }],
      // A display number nobody serves: its socket is missing.
      ['a display nobody serves', { ...withoutDisplay(programEnvironment({ home })), DISPLAY: ':7391' }],
      // Scripts and test runs.
      ['the offscreen platform', programEnvironment({ home })],
    ];
    try {
      first = await startProgram({ home });
      for (const [where, env] of starts) {
        const second = await runToEnd(programPath, env, 3 * START_TIMEOUT_MS);
        assert.equal(second.code, 0, `${where}: ${second.stderr}`);
        assert.match(
          second.stderr,
          new RegExp(
            `^vesparo-librarian: another VESPARO Librarian is already running with the data folder ${home}/data/\\S*; its window was brought to the front$`,
            'm',
          ),
          where,
        );
        assert.doesNotMatch(second.stderr, TOOLKIT_TEXT, where);
      }

      process.kill(first.child.pid, 'SIGSTOP');
      stopped = true;
      const folder = `${home}/data/\\S*`;
      for (const [where, env] of starts) {
        // The test build's bound, in place of the product's minute; the outer bound only ends a hang.
        const second = await runToEnd(
          handoverTestProgramPath,
          { ...env, VESPARO_TEST_HANDOVER_BOUND_MS: '3000' },
          3 * START_TIMEOUT_MS,
        );
        assert.equal(second.code, 101, `${where}: ${second.stderr}`);
        assert.match(
          second.stderr,
          new RegExp(
            `^vesparo-librarian: another VESPARO Librarian is already running with the data folder ${folder}; waiting for it to answer$`,
            'm',
          ),
          where,
        );
        assert.match(
          second.stderr.trim().split('\n').at(-1),
          new RegExp(
            `^vesparo-librarian: another VESPARO Librarian is running with the data folder ${folder} but does not answer$`,
          ),
          where,
        );
        assert.doesNotMatch(second.stderr, TOOLKIT_TEXT, where);
      }

      process.kill(first.child.pid, 'SIGCONT');
      stopped = false;
      assert.deepEqual(await invokeInPage(first.page, 'library_list', {}), { ok: true, value: [] });
      assert.deepEqual(await first.quit(), { code: 0, signal: null });
    } finally {
      if (stopped) process.kill(first.child.pid, 'SIGCONT');
      await first?.kill();
      await removeHome(home);
    }
  });

  // A stopped program (SIGSTOP) takes the hand-over request, through its system, without
  // answering: as one that hangs does.
  it('a second start while the running program is stopped says that it waits, and hands over once it runs again', async () => {
    const home = await makeHome();
    let first;
    let second;
    let stopped = false;
    try {
      first = await startProgram({ home });
      process.kill(first.child.pid, 'SIGSTOP');
      stopped = true;
      second = launchProgram(programPath, programEnvironment({ home }));
      await waitFor(() => second.stderr.includes('; waiting for it to answer') || second.ended, START_TIMEOUT_MS, 'the wait');
      assert.equal(second.ended, null, second.stderr);
      assert.match(
        second.stderr,
        new RegExp(
          `^vesparo-librarian: another VESPARO Librarian is already running with the data folder ${home}/data/\\S*; waiting for it to answer$`,
          'm',
        ),
      );

      process.kill(first.child.pid, 'SIGCONT');
      stopped = false;
      assert.deepEqual(await second.exited, { code: 0, signal: null }, second.stderr);
      assert.match(second.stderr, /; its window was brought to the front$/m);
      assert.deepEqual(await first.quit(), { code: 0, signal: null });
    } finally {
      if (stopped) process.kill(first.child.pid, 'SIGCONT');
      await second?.kill();
      await first?.kill();
      await removeHome(home);
    }
  });

  // On a real X screen a person sees the notices: the wait in one window, then the
  // refusal, which stays until it is closed.
  it('a second start on a display while the running program stays stopped refuses in a message that waits for its user, and ends with status 101 once it is closed', async () => {
    const home = await makeHome();
    const display = await startDisplay();
    let first;
    let second;
    let stopped = false;
    try {
      first = await startProgram({ home });
      process.kill(first.child.pid, 'SIGSTOP');
      stopped = true;
      // The test build's bound, in place of the product's minute.
      second = launchProgram(handoverTestProgramPath, {
        ...programEnvironment({ home }),
        ...display.env,
        VESPARO_TEST_HANDOVER_BOUND_MS: '5000',
      });
      await waitFor(() => second.stderr.includes(' but does not answer') || second.ended, START_TIMEOUT_MS, 'the refusal');
      const folder = `${home}/data/\\S*`;
      const waiting = second.stderr.search(
        new RegExp(
          `^vesparo-librarian: another VESPARO Librarian is already running with the data folder ${folder}; waiting for it to answer$`,
          'm',
        ),
      );
      const refusal = second.stderr.search(
        new RegExp(
          `^vesparo-librarian: another VESPARO Librarian is running with the data folder ${folder} but does not answer$`,
          'm',
        ),
      );
      assert.ok(waiting >= 0 && refusal > waiting, second.stderr);
      // Its message keeps it until the user closes it.
      assert.equal(second.ended, null, second.stderr);
      await display.closeWindow('VESPARO Librarian');
      assert.deepEqual(await second.exited, { code: 101, signal: null }, second.stderr);

      // The first never knew.
      process.kill(first.child.pid, 'SIGCONT');
      stopped = false;
      assert.deepEqual(await invokeInPage(first.page, 'library_list', {}), { ok: true, value: [] });
      assert.deepEqual(await first.quit(), { code: 0, signal: null });
    } finally {
      if (stopped) process.kill(first.child.pid, 'SIGCONT');
      await second?.kill();
      await first?.kill();
      await display.stop();
      await removeHome(home);
    }
  });

  it('a start while another program holds the data folder waits, and starts once that program has ended', async () => {
    const home = await makeHome();
    // The headless host holds the folder and shows no window to hand over to.
    const host = spawn(invokePath, ['--app-data', dataFolderIn(home)], { stdio: ['pipe', 'pipe', 'inherit'] });
    let hostOutput = '';
    host.stdout.on('data', (chunk) => (hostOutput += chunk));
    const hostEnded = once(host, 'exit').catch((error) => error);
    let started;
    let connected;
    try {
      // Once it answers, it holds the folder.
      host.stdin.write('{"cmd":"library_list","args":{}}\n');
      await waitFor(() => hostOutput.includes('\n') || host.exitCode !== null, START_TIMEOUT_MS, 'the host');
      assert.equal(hostOutput, '{"ok":[]}\n');

      const port = await freePort();
      started = launchProgram(programPath, programEnvironment({ home, port }));
      await waitFor(() => started.stderr.includes('; waiting for its window') || started.ended, START_TIMEOUT_MS, 'the wait');
      assert.equal(started.ended, null, started.stderr);
      assert.match(
        started.stderr,
        new RegExp(
          `^vesparo-librarian: another VESPARO Librarian is already running with the data folder ${home}/data/\\S*; waiting for its window$`,
          'm',
        ),
      );

      host.stdin.end();
      assert.deepEqual(await hostEnded, [0, null]);
      connected = await waitFor(
        async () => started.ended ?? (await connectToPage(`http://127.0.0.1:${port}`)),
        2 * START_TIMEOUT_MS,
        'the page',
      );
      assert.equal(started.ended, null, started.stderr);
      assert.deepEqual(await invokeInPage(connected.page, 'library_list', {}), { ok: true, value: [] });
      await invokeInPage(connected.page, 'plugin:process|exit', { code: 0 }).catch(() => {});
      assert.deepEqual(await started.exited, { code: 0, signal: null }, started.stderr);
    } finally {
      await connected?.browser?.close().catch(() => {});
      await started?.kill();
      if (host.exitCode === null && host.signalCode === null) host.kill('SIGKILL');
      await hostEnded;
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
