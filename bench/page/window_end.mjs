// How soon the real window ends while pitch table listings run, and whether a small
// listing is answered beside them. The tables folder holds `TABLES` mono 16-bit tables
// of 30,000,000 frames at 96 kHz (12 by default, about 720 MB, written once into
// `VESPARO_BENCH_DIR` or the temporary folder and kept there for the next run), the
// samples folder five 2 s samples at 44.1 kHz. The program runs offscreen without a pedal.
//  - "sample beside pitch": a pitch table listing asked from the page, and 0.2 s later
//    a sample listing: the time to the sample listing's answer. Goal: within 1.5 s.
//  - "SIGTERM" and "exit": four pitch table listings asked from the page, and 1 s later
//    SIGTERM to the program, or the exit the page asks for (as its Quit and the window's close do): the time until the program has
//    ended, and its exit status. Goal: within 5 s, status 0.
//   node bench/page/window_end.mjs [build folder]
import './buildFolder.mjs';
import { existsSync } from 'node:fs';
import { mkdir, open, stat, symlink } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { invokeInPage, libraryIn, makeHome, removeHome, startProgram } from '../../e2e/support/program.mjs';

const TABLES = Number(process.env.TABLES ?? 12);
const TABLE = { rate: 96000, frames: 30_000_000 };
const SAMPLE = { rate: 44100, frames: 88_200 };
const GOAL = { sampleMs: 1500, endMs: 5000 };
const fixtures = process.env.VESPARO_BENCH_DIR ?? path.join(os.tmpdir(), 'vesparo-window-end-bench');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function wavHead({ rate, frames }) {
  const head = Buffer.alloc(44);
  head.write('RIFF', 0, 'ascii');
  head.writeUInt32LE(36 + frames * 2, 4);
  head.write('WAVEfmt ', 8, 'ascii');
  head.writeUInt32LE(16, 16);
  head.writeUInt16LE(1, 20);
  head.writeUInt16LE(1, 22);
  head.writeUInt32LE(rate, 24);
  head.writeUInt32LE(rate * 2, 28);
  head.writeUInt16LE(2, 32);
  head.writeUInt16LE(16, 34);
  head.write('data', 36, 'ascii');
  head.writeUInt32LE(frames * 2, 40);
  return head;
}

// A 220 Hz tone with two overtones, written a second at a time.
async function writeTone(file, shape) {
  if (existsSync(file) && (await stat(file)).size === 44 + shape.frames * 2) return;
  const second = Buffer.alloc(shape.rate * 2);
  for (let i = 0; i < shape.rate; i++) {
    const t = (2 * Math.PI * 220 * i) / shape.rate;
    const value = 0.5 * Math.sin(t) + 0.25 * Math.sin(2 * t) + 0.125 * Math.sin(3 * t);
    second.writeInt16LE(Math.round(value * 32767), i * 2);
  }
  const handle = await open(file, 'w');
  await handle.write(wavHead(shape));
  for (let left = shape.frames; left > 0; left -= shape.rate) {
    await handle.write(second, 0, Math.min(left, shape.rate) * 2);
  }
  await handle.close();
}

async function writeFixtures() {
  await mkdir(path.join(fixtures, 'tables'), { recursive: true });
  await mkdir(path.join(fixtures, 'samples'), { recursive: true });
  for (let i = 0; i < TABLES; i++) await writeTone(path.join(fixtures, 'tables', `table_${i}.wav`), TABLE);
  for (let i = 0; i < 5; i++) await writeTone(path.join(fixtures, 'samples', `sample_${i}.wav`), SAMPLE);
}

// A home whose library's sample and table folders are the fixtures.
async function homeWithFixtures() {
  const home = await makeHome();
  const library = libraryIn(home);
  await mkdir(library, { recursive: true });
  await symlink(path.join(fixtures, 'tables'), path.join(library, 'tables'));
  await symlink(path.join(fixtures, 'samples'), path.join(library, 'samples'));
  return home;
}

const list = (page, kind, method) =>
  invokeInPage(page, 'storage_local_list', method ? { kind, method } : { kind }).catch((error) => ({
    ok: false,
    error: String(error),
  }));

async function sampleBesidePitch() {
  const home = await homeWithFixtures();
  const program = await startProgram({ home });
  try {
    const started = Date.now();
    const pitch = list(program.page, 'table', 'pitch').then((answer) => ({ answer, ms: Date.now() - started }));
    await sleep(200);
    const asked = Date.now();
    const sample = await list(program.page, 'sample');
    const sampleMs = Date.now() - asked;
    const pitchDone = await pitch;
    return { sampleMs, sampleOk: sample.ok, pitchMs: pitchDone.ms, pitchOk: pitchDone.answer.ok };
  } finally {
    await program.quit();
    await removeHome(home);
  }
}

async function endWhileListing(how) {
  const home = await homeWithFixtures();
  const program = await startProgram({ home });
  try {
    for (let i = 0; i < 4; i++) list(program.page, 'table', 'pitch');
    await sleep(1000);
    const asked = Date.now();
    if (how === 'SIGTERM') program.child.kill('SIGTERM');
    else program.page.evaluate(() => window.__VESPARO_BRIDGE__.invoke('plugin:process|exit', { code: 0 })).catch(() => {});
    const ended = await program.exited;
    return { endMs: Date.now() - asked, ended };
  } finally {
    await program.kill();
    await removeHome(home);
  }
}

await writeFixtures();
let missed = false;
const fair = await sampleBesidePitch();
console.log(
  `sample listing 0.2 s after a pitch listing: ${(fair.sampleMs / 1000).toFixed(2)} s (${fair.sampleOk ? 'answered' : 'failed'}); ` +
    `the pitch listing: ${(fair.pitchMs / 1000).toFixed(1)} s`,
);
if (!fair.sampleOk || fair.sampleMs > GOAL.sampleMs) missed = true;
for (const how of ['SIGTERM', 'exit']) {
  const end = await endWhileListing(how);
  console.log(`${how} to the end, four pitch listings running: ${(end.endMs / 1000).toFixed(2)} s, ${JSON.stringify(end.ended)}`);
  if (end.endMs > GOAL.endMs || end.ended.code !== 0) missed = true;
}
if (missed) {
  console.log('a goal was missed');
  process.exitCode = 1;
}
