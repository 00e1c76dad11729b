// A large local library in the real window: the pane draws only the rows in
// view, so what must hold is what a user sees: the box scrolls over the whole
// list, every row there is the right file, a click on one picks that file, and
// the search finds files that were never drawn.
import assert from 'node:assert/strict';
import { mkdir, utimes, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { before, describe, it } from 'node:test';
import { artefactDir, libraryIn, waitFor, programForSuite } from '../support/index.mjs';

// Generous guards, never measures.
const GUARD_MS = 60_000;
const FILES = 2000;
const NAME_OFFSET = 180;

const label = (n) => `FILE ${String(n).padStart(5, '0')}`;

function image(n) {
  const bytes = Buffer.alloc(256, 3);
  bytes.fill(0, NAME_OFFSET, NAME_OFFSET + 40);
  bytes.write(label(n), NAME_OFFSET, 'ascii');
  return bytes;
}

// The drawn rows' names with their boxes, and the scrolling box's.
function drawn(page) {
  return page.evaluate(() => {
    const box = document.getElementById('lib-list').parentElement.getBoundingClientRect();
    const rows = Array.from(document.querySelectorAll('#lib-list tr')).map((row) => {
      const rect = row.getBoundingClientRect();
      return { name: row.querySelector('.lib-name').textContent, top: rect.top, bottom: rect.bottom, height: rect.height };
    });
    return { box: { top: box.top, bottom: box.bottom }, rows };
  });
}

const inView = ({ box, rows }) => rows.filter((r) => r.top >= box.top - 1 && r.bottom <= box.bottom + 1);

describe('a library of thousands of files', () => {
  const program = programForSuite();
  let page;

  before(async () => {
    page = program.app.page;
    const dir = libraryIn(program.home);
    await mkdir(dir, { recursive: true });
    // File n is n minutes newer than file 0: the list runs from the last file to file 0.
    const base = Date.UTC(2025, 0, 1) / 1000;
    for (let n = 0; n < FILES; n++) {
      const file = path.join(dir, `F${String(n).padStart(5, '0')}.vps`);
      await writeFile(file, image(n));
      await utimes(file, base + n * 60, base + n * 60);
    }
    // Listed while another page is shown, as a drop's import does: no row can be measured then.
    await page.evaluate(() => document.getElementById('lib-refresh').click());
    await waitFor(async () => (await page.textContent('#lib-status')) === `${FILES} items`, GUARD_MS, 'the listing');
    await page.click('#nav-library');
  });

  it('scrolls over the whole list with each row in its place, and a click picks the file under the pointer', async () => {
    const top = await drawn(page);
    assert.ok(top.rows.length < 200, `${top.rows.length} rows drawn`);
    assert.deepEqual(
      inView(top).map((r) => r.name),
      inView(top).map((_, i) => label(FILES - 1 - i)),
    );
    const heights = new Set(top.rows.map((r) => r.height));
    assert.equal(heights.size, 1, `row heights ${[...heights]}`);
    // The box scrolls over every row at their true height, before any scrolling.
    const [rowPx] = heights;
    await waitFor(
      async () => {
        const scrollPx = await page.evaluate(() => document.getElementById('lib-list').parentElement.scrollHeight);
        return Math.abs(scrollPx - FILES * rowPx) < 2 * rowPx;
      },
      GUARD_MS,
      'the scroll height of all rows',
    );

    for (const fraction of [0.5, 1]) {
      await page.evaluate((fraction) => {
        const box = document.getElementById('lib-list').parentElement;
        box.scrollTop = fraction * (box.scrollHeight - box.clientHeight);
      }, fraction);
      let view;
      await waitFor(async () => inView((view = await drawn(page))).length > 3, GUARD_MS, 'rows in view');
      const names = inView(view).map((r) => r.name);
      const first = FILES - 1 - Number(names[0].slice(5));
      assert.deepEqual(
        names,
        names.map((_, i) => label(FILES - 1 - first - i)),
        `at ${fraction}`,
      );
      if (fraction === 1) assert.equal(names.at(-1), label(0));
    }

    // Real input: the pointer on the last row in view.
    const rows = await page.$$('#lib-list tr');
    const last = rows.at(-1);
    await last.scrollIntoViewIfNeeded();
    await last.click();
    assert.equal(await page.inputValue('#lib-rename-input'), label(0));
    await page.screenshot({ path: path.join(artefactDir, 'library-big-list.png') });
  });

  it('the search finds a file that was never drawn, shown from the top of the box', async () => {
    // The previous test left the box scrolled to its end.
    assert.ok(await page.evaluate(() => document.getElementById('lib-list').parentElement.scrollTop > 0));
    await page.fill('#lib-search', 'file 00007');
    await waitFor(
      async () => JSON.stringify(inView(await drawn(page)).map((r) => r.name)) === JSON.stringify([label(7)]),
      GUARD_MS,
      'the one match',
    );
    await page.fill('#lib-search', '');
    await waitFor(async () => inView(await drawn(page))[0]?.name === label(FILES - 1), GUARD_MS, 'the whole list again');
  });
});
