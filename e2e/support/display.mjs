// A virtual X screen with a window manager, for what only a real window system
// does to the program's window: the manager's close, as a user gives it.
import { execFile, spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { START_TIMEOUT_MS, waitFor } from './program.mjs';

const execute = promisify(execFile);
// An X tool that never returns is a hang, never a wait.
const run = (tool, args, options) => execute(tool, args, { timeout: START_TIMEOUT_MS, ...options });

function started(child, what) {
  let output = '';
  child.stderr.on('data', (chunk) => (output += chunk));
  const exited = new Promise((resolve) => child.on('exit', resolve));
  return { child, exited, failed: () => child.exitCode !== null && new Error(`${what} ended: ${output}`) };
}

// Xvfb picks a free display itself and names it on the descriptor it is given.
function displayNumber(xvfb) {
  return waitFor(
    () => {
      const failure = xvfb.failed();
      if (failure) throw failure;
      const m = /^(\d+)\n/.exec(xvfb.named);
      return m && `:${m[1]}`;
    },
    START_TIMEOUT_MS,
    'the X server',
  );
}

/** `env` starts a program on it; `closeWindow(title)` closes that window the way a user does. */
export async function startDisplay({ width = 1920, height = 1080 } = {}) {
  const home = await mkdtemp(path.join(os.tmpdir(), 'vesparo-e2e-display-'));
  const xvfb = started(
    spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
    }),
    'Xvfb',
  );
  xvfb.named = '';
  xvfb.child.stdio[3].on('data', (chunk) => (xvfb.named += chunk));
  let wm;
  const stop = async () => {
    for (const { child, exited } of [wm, xvfb].filter(Boolean)) {
      if (child.exitCode === null) child.kill('SIGTERM');
      await exited;
    }
    await rm(home, { recursive: true, force: true });
  };
  try {
    const display = await displayNumber(xvfb);
    const env = { ...process.env, DISPLAY: display, HOME: home, XDG_CONFIG_HOME: home, XDG_CACHE_HOME: home };
    // The packaged configuration: its Alt+F4 closes the active window.
    wm = started(
      spawn('openbox', ['--sm-disable', '--config-file', '/etc/xdg/openbox/rc.xml'], {
        env,
        stdio: ['ignore', 'ignore', 'pipe'],
      }),
      'openbox',
    );
    await waitFor(
      async () => {
        const failure = wm.failed();
        if (failure) throw failure;
        const { stdout } = await run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { env });
        return stdout.includes('window id');
      },
      START_TIMEOUT_MS,
      'the window manager',
    );
    const xdotool = (...args) => run('xdotool', args, { env });
    return {
      display,
      // The program's platform: this screen instead of the offscreen one.
      env: { DISPLAY: display, QT_QPA_PLATFORM: 'xcb' },
      async closeWindow(title) {
        const { stdout } = await xdotool('search', '--sync', '--onlyvisible', '--name', `^${title}$`);
        const window = stdout.trim().split('\n')[0];
        await xdotool('windowactivate', '--sync', window);
        await xdotool('key', '--clearmodifiers', 'alt+F4');
      },
      stop,
    };
  } catch (error) {
    await stop().catch(() => {});
    throw error;
  }
}
