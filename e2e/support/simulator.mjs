// The simulated pedal as a separate program, and its control socket.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { exchangeLine } from './lineSocket.mjs';
import { buildDir, START_TIMEOUT_MS, waitFor } from './program.mjs';

export const simulatorPath = path.join(buildDir, 'tools/pedalsim/pedalsim');

// `storage`: the pedal starts in storage mode, as it is right after it is plugged in.
// `pace`: reports at USB full-speed timing, as the benchmarks want.
export async function startSimulator({ storage = false, pace = false } = {}) {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'vesparo-e2e-sim-'));
  const args = ['--dir', dir, ...(storage ? ['--storage'] : []), ...(pace ? ['--pace'] : [])];
  const child = spawn(simulatorPath, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  child.stderr.on('data', (chunk) => (output += chunk));
  await waitFor(
    () => {
      if (child.exitCode !== null) throw new Error(`pedalsim ended: ${output}`);
      const ready = output.includes('pedalsim ready on');
      return ready && (storage || existsSync(path.join(dir, 'hid.sock')));
    },
    START_TIMEOUT_MS,
    'pedalsim',
  );
  return {
    dir,
    control: (line) => control(dir, line),
    async stop() {
      const exited = new Promise((resolve) => child.on('exit', resolve));
      child.kill('SIGTERM');
      await exited;
      await rm(dir, { recursive: true, force: true });
    },
  };
}

// Sends one control line and resolves with the one answer line.
export function control(dir, line) {
  return exchangeLine(path.join(dir, 'control.sock'), line);
}

// One of the pedal's parameter values, as its control socket reports it.
export async function pedalParam(sim, id) {
  const answer = await sim.control(`param ${id}`);
  const m = /^ok (\d+)$/.exec(answer);
  if (!m) throw new Error(`param ${id} answered ${answer}`);
  return Number(m[1]);
}

// A whole preset image from the pedal: `what` is `edit-buffer` or `slot N`.
export async function pedalImage(sim, what) {
  const answer = await sim.control(what);
  const m = /^ok ([0-9a-f]{512})$/.exec(answer);
  if (!m) throw new Error(`${what} answered ${answer.slice(0, 40)}`);
  return [...Buffer.from(m[1], 'hex')];
}

// How many requests of one type the pedal has received since it started.
export async function pedalRequests(sim, type) {
  const answer = await sim.control(`requests ${type}`);
  const m = /^ok (\d+)$/.exec(answer);
  if (!m) throw new Error(`requests ${type} answered ${answer}`);
  return Number(m[1]);
}
