// Actions that fail say so where the user looks: a bank Assign the pedal never answers,
// and library Rename, Duplicate and Delete of a file removed or locked behind the page's
// back. Each failure is read from the visible notice line, the list from the page as
// the disk now holds it, and the bank table from the simulator.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { chmod, mkdir, readdir, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { before, describe, it } from 'node:test';
import { libraryIn, pedalImage, pedalProgramForSuite, textOf, visibleText, waitFor } from '../support/index.mjs';

// Generous guards, never measures.
const GUARD_MS = 60_000;
const FILES = ['LEAD', 'PAD', 'KEEP'];

const run = promisify(execFile);

// A folder nobody may write: for root only the immutable flag does that.
async function lockFolder(dir, locked) {
  if (process.getuid && process.getuid() === 0) await run('chattr', [locked ? '+i' : '-i', dir]);
  else await chmod(dir, locked ? 0o555 : 0o755);
}

function named(image, name) {
  const copy = image.slice();
  for (let i = 0; i < 40; i++) copy[180 + i] = i < name.length ? name.charCodeAt(i) : 0;
  return copy;
}

async function pedalBanks(sim) {
  const m = /^ok (\d+) ((?:\d+ ?){9})$/.exec(await sim.control('banks'));
  assert.ok(m, 'the simulator’s bank table');
  return m[2].trim().split(' ').map(Number);
}

const notice = (page) => visibleText(page, 'page-notice-text');

async function selectFile(page, file) {
  await page.locator('#lib-list tr', { hasText: file }).click();
}

describe('failures on the notice line', () => {
  const pedal = pedalProgramForSuite({
    ready: 'sound read',
    beforeStart: async (sim, home) => {
      const image = await pedalImage(sim, 'edit-buffer');
      const dir = libraryIn(home);
      await mkdir(dir, { recursive: true });
      for (const name of FILES) await writeFile(path.join(dir, `${name}.vps`), Buffer.from(named(image, name)));
    },
  });
  let dir;

  before(async () => {
    dir = libraryIn(pedal.home);
    await pedal.page.waitForFunction(() => window.__VESPARO_BANKS__?.bankState.bankAssign !== null, null, {
      timeout: GUARD_MS,
    });
  });

  it('a bank Assign the pedal never answers: the grid stays as it was, the notice says why', async () => {
    const { page, sim } = pedal;
    const table = await pedalBanks(sim);
    assert.equal(await sim.control('hold BANK_ASSIGN_WRITE'), 'ok');
    try {
      await page.locator('#bank-grid .bank-cell[data-bank="0"][data-fs="L"] + .bank-assign').click();
      await page.waitForFunction(() => document.getElementById('saveas-status').textContent === 'Click a row to select', null, {
        timeout: GUARD_MS,
      });
      await page.locator('#saveas-list tr').nth(30).click();
      await page.click('#saveas-write');
      await waitFor(async () => (await notice(page)) !== null, GUARD_MS, 'the notice');
      assert.match(await notice(page), /^Assign A\/L → slot 30 not confirmed by the pedal: no response to request /);
      const cell = await page.evaluate(
        () => document.querySelector('#bank-grid .bank-cell[data-bank="0"][data-fs="L"] .bank-text').textContent,
      );
      assert.match(cell, new RegExp(`^${String(table[1]).padStart(3, '0')} `));
    } finally {
      assert.equal(await sim.control('release BANK_ASSIGN_WRITE'), 'ok');
    }
  });

  const roads = [
    {
      action: 'Rename',
      file: 'LEAD.vps',
      fault: async () => rm(path.join(dir, 'LEAD.vps')),
      act: (page) => page.click('#lib-rename'),
      shown: /^Rename “LEAD\.vps” failed: LEAD\.vps not found$/,
    },
    {
      action: 'Duplicate',
      file: 'PAD.vps',
      fault: async () => lockFolder(dir, true),
      act: (page) => page.click('#lib-dup'),
      shown: /^Duplicate “PAD\.vps” failed: write failed: .+ \(os error (1|13)\)$/,
      after: async () => lockFolder(dir, false),
    },
    {
      action: 'Delete',
      file: 'KEEP.vps',
      fault: async () => rm(path.join(dir, 'KEEP.vps')),
      act: async (page) => {
        await page.click('#lib-del');
        await page.click('#lib-del');
      },
      shown: /^Delete “KEEP\.vps” failed: delete failed: No such file or directory \(os error 2\)$/,
    },
  ];

  for (const road of roads) {
    it(`${road.action} of a file gone or locked behind the page: said on the notice line, the list read again`, async () => {
      const { page } = pedal;
      await page.click('#nav-library');
      await page.click('#lib-refresh');
      await selectFile(page, road.file);
      await road.fault();
      try {
        await road.act(page);
        await waitFor(async () => road.shown.test((await notice(page)) ?? ''), GUARD_MS, `the notice ${road.shown}`);
      } finally {
        await road.after?.();
      }
      const onDisk = (await readdir(dir)).filter((name) => name.endsWith('.vps'));
      await waitFor(
        async () => (await textOf(page, 'lib-status')) === `${onDisk.length} items`,
        GUARD_MS,
        `the list counting the ${onDisk.length} files on disk`,
      );
      const listed = await page.evaluate(() =>
        [...document.querySelectorAll('#lib-list tr')].map((row) => row.cells[2].textContent).sort(),
      );
      assert.deepEqual(listed, onDisk.sort());
    });
  }
});
