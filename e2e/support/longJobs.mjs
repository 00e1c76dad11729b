// Long jobs against a pedal that holds its answers: a backup to restore from and
// Restore ALL started with the first write on the wire.
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { click, waitForText } from './page.mjs';
import { libraryIn, START_TIMEOUT_MS, waitFor } from './program.mjs';
import { pedalImage, pedalRequests } from './simulator.mjs';

export const BACKUP_NAME = '20260101_120000';
export const BACKUP_ROWS = 24;

export const writesReceived = (sim) => pedalRequests(sim, 'PRESET_WRITE');

// A backup of BACKUP_ROWS slots, each file the pedal's own current sound.
export async function writeBackup(sim, home) {
  const image = await pedalImage(sim, 'edit-buffer');
  const dir = path.join(libraryIn(home), 'backups', BACKUP_NAME);
  await mkdir(dir, { recursive: true });
  const rows = Array.from({ length: BACKUP_ROWS }, (_, n) => ({
    slot: n,
    name: `R${n}`,
    color: 0,
    file: `slot${String(n).padStart(3, '0')}_R${n}.vps`,
  }));
  for (const row of rows) await writeFile(path.join(dir, row.file), Buffer.from(image));
  await writeFile(path.join(dir, 'manifest.json'), JSON.stringify({ created_ms: 0, device: null, slots: rows }, null, 2));
}

// Opens the backup's restore dialog and starts Restore ALL while the pedal holds every
// write; resolves with the count of writes the pedal has received, the one on the wire
// included.
export async function startHeldRestore({ page, sim }) {
  await click(page, 'nav-library');
  await page.evaluate(() => document.querySelector('#backup-list .lib-load').click());
  await waitForText(page, 'restore-status', /^Pick a slot to restore/);
  assert.equal(await sim.control('hold PRESET_WRITE'), 'ok');
  const before = await writesReceived(sim);
  await click(page, 'restore-all');
  await click(page, 'restore-all');
  await waitFor(async () => (await writesReceived(sim)) === before + 1, START_TIMEOUT_MS, 'the first write on the wire');
  return before + 1;
}
