// Backup of all 128 slots and Restore ALL of them, from the LIBRARY page of the
// real window, against the simulated pedal at USB full-speed timing
// (pedalsim --pace: one report a millisecond each way). Each run is timed
// inside the page from the button press to its final status, and set against
// its wire floor: every report the run's requests and replies must carry, at
// one millisecond each, one request after another.
//   node bench/page/library_backup.mjs [build folder]
import './buildFolder.mjs';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { buildDir, waitFor } from '../../e2e/support/program.mjs';
import { startWithPedal } from '../../e2e/support/withPedal.mjs';

const REPEATS = Number(process.env.REPEATS ?? 3);
const GUARD_MS = 120_000;
const GOAL = 1.3;

// Reports of one message: 58 payload bytes ride in each 64-byte report.
const reports = (payloadBytes) => Math.max(1, Math.ceil(payloadBytes / 58));
const STREAM_SUBSCRIBE_MS = reports(3) + reports(1);
const PRESET_READ_MS = reports(1) + reports(260);
const PRESET_WRITE_MS = reports(259) + reports(1);
const META_READ_MS = reports(1) + reports(45);
// A backup pauses and resumes both streams around 128 reads; a restore writes
// each slot and re-reads its name for the slot list.
const BACKUP_FLOOR_MS = 4 * STREAM_SUBSCRIBE_MS + 128 * PRESET_READ_MS;
const RESTORE_FLOOR_MS = 128 * (PRESET_WRITE_MS + META_READ_MS);

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const until = (check, what) => waitFor(check, GUARD_MS, what);

// Runs inside the page: presses a button and resolves with the milliseconds
// until the status element's text matches.
function pressAndTime({ button, status, done }) {
  return new Promise((resolve) => {
    const el = document.getElementById(status);
    const pattern = new RegExp(done);
    let start = 0;
    const observer = new MutationObserver(() => {
      if (pattern.test(el.textContent)) {
        observer.disconnect();
        resolve({ ms: performance.now() - start, text: el.textContent });
      }
    });
    observer.observe(el, { childList: true, characterData: true, subtree: true });
    start = performance.now();
    document.getElementById(button).click();
  });
}

// Runs inside the page: the road alone, without the page's work around it.
// The same 128 reads sent bare through the bridge one after another, the save
// of what they read to disk, then the restore's 128 writes (each slot's own
// image back) with their name re-reads.
async function bareRuns(stamp) {
  const bridge = window.__VESPARO_BRIDGE__;
  const images = [];
  let start = performance.now();
  for (let slot = 0; slot < 128; slot++) images.push((await bridge.invoke('preset_read', { slot })).vps);
  const readsMs = performance.now() - start;
  const files = images.map((vps, slot) => ({ file_name: `slot${String(slot).padStart(3, '0')}.vps`, vps }));
  start = performance.now();
  await bridge.invoke('backup_save_all', { stamp, files, manifest: '{}' });
  const saveMs = performance.now() - start;
  start = performance.now();
  for (let slot = 0; slot < 128; slot++) {
    await bridge.invoke('preset_write', { slot, vps: images[slot] });
    await bridge.invoke('preset_meta_read', { slot });
  }
  return { readsMs, saveMs, writesMs: performance.now() - start };
}

const pedal = await startWithPedal({ pace: true });
const { sim, page } = pedal;

try {
  await until(() => page.evaluate(() => window.__VESPARO_EDITOR__?.editState.editBuffer != null), 'the first read of the buffer');
  // The connect's own scan of the slot names must not share the wire with the runs.
  await until(
    () => page.evaluate(() => document.getElementById('slots-status').textContent === '128 slots'),
    'the connect’s slot scan',
  );
  await page.click('#nav-library');

  const report = { backupFloorMs: BACKUP_FLOOR_MS, restoreFloorMs: RESTORE_FLOOR_MS, runs: [] };
  console.log(`wire floor: backup ${BACKUP_FLOOR_MS} ms, restore ${RESTORE_FLOOR_MS} ms (one report a millisecond each way)`);
  for (let repeat = 0; repeat < REPEATS; repeat++) {
    // Backup folders are named to the second.
    await sleep(1100);
    const backup = await page.evaluate(pressAndTime, { button: 'backup-all', status: 'backup-status', done: '^(OK|failed)' });
    await until(() => page.evaluate(() => document.querySelectorAll('#backup-list .lib-load').length > 0), 'the backup listed');
    await page.evaluate(() => document.querySelector('#backup-list .lib-load').click());
    await until(
      () => page.evaluate(() => /^Pick a slot/.test(document.getElementById('restore-status').textContent)),
      'the dialog',
    );
    await page.click('#restore-all');
    const restore = await page.evaluate(pressAndTime, { button: 'restore-all', status: 'restore-status', done: '^Done' });
    await page.click('#restore-cancel');
    const bare = await page.evaluate(bareRuns, `bench_${repeat}`);
    const saveMs = bare.saveMs;
    const run = {
      backupMs: backup.ms,
      backupRatio: backup.ms / BACKUP_FLOOR_MS,
      saveMs,
      readsRatio: (backup.ms - saveMs) / BACKUP_FLOOR_MS,
      backupStatus: backup.text,
      restoreMs: restore.ms,
      restoreRatio: restore.ms / RESTORE_FLOOR_MS,
      restoreStatus: restore.text,
      bareReadsRatio: bare.readsMs / (128 * PRESET_READ_MS),
      bareWritesRatio: bare.writesMs / RESTORE_FLOOR_MS,
    };
    report.runs.push(run);
    console.log(
      `backup: ${run.backupMs.toFixed(0)} ms = ${run.backupRatio.toFixed(2)}× floor, of which a save to disk takes about ` +
        `${run.saveMs.toFixed(0)} ms; without it ${run.readsRatio.toFixed(2)}× (${run.backupStatus}) | ` +
        `restore: ${run.restoreMs.toFixed(0)} ms = ${run.restoreRatio.toFixed(2)}× floor (${run.restoreStatus}) | ` +
        `the same requests sent bare: reads ${run.bareReadsRatio.toFixed(2)}×, writes ${run.bareWritesRatio.toFixed(2)}×`,
    );
  }
  const best = (key) => Math.min(...report.runs.map((r) => r[key]));
  console.log(
    `best of ${REPEATS}: backup ${best('backupRatio').toFixed(2)}× (${best('readsRatio').toFixed(2)}× without the save), ` +
      `restore ${best('restoreRatio').toFixed(2)}×; bare reads ${best('bareReadsRatio').toFixed(2)}×, ` +
      `bare writes ${best('bareWritesRatio').toFixed(2)}×; goal ≤ ${GOAL}×: ` +
      `${best('backupRatio') <= GOAL && best('restoreRatio') <= GOAL ? 'met' : 'NOT met'}`,
  );
  console.log(`pedal requests served: ${await sim.control('requests')}`);
  await writeFile(path.join(buildDir, 'library-backup-bench.json'), JSON.stringify(report, null, 2));
} finally {
  await pedal.stop();
}
