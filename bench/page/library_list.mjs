// A big local library on the LIBRARY page of the real window (offscreen,
// against pedalsim): `PRESETS` preset files (10,000 by default) written into the
// library folder before the program starts. Timed inside the page: the start-up
// listing (from the page's start until its rows are painted), each Refresh
// (press to painted rows), and searches typed into the pane's search field
// (input to painted frame). The page's process is the engine's renderer: its
// resident memory after the listings and its peak.
//   node bench/page/library_list.mjs [build folder]
import './buildFolder.mjs';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { buildDir, libraryIn, waitFor } from '../../e2e/support/program.mjs';
import { startWithPedal } from '../../e2e/support/withPedal.mjs';

const PRESETS = Number(process.env.PRESETS ?? 10_000);
const REPEATS = Number(process.env.REPEATS ?? 3);
const GUARD_MS = 300_000;
const SETTLE_S = Number(process.env.SETTLE_S ?? 30);
const GOAL = { listMs: 1500, pageMb: 250, searchMs: 100 };

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const NAME_OFFSET = 180;
const COLOR_OFFSET = 220;
const WORDS = ['LEAD', 'CRUNCH', 'CLEAN', 'FUZZ', 'PAD', 'SWELL', 'OCTAVE', 'DRONE'];

function presetImage(index) {
  const image = Buffer.alloc(256);
  for (let i = 0; i < NAME_OFFSET; i++) image[i] = (index * 7 + i * 13) & 255;
  image.write(`${WORDS[index % WORDS.length]} ${String(index).padStart(5, '0')}`, NAME_OFFSET, 'ascii');
  image.writeUInt16BE((index * 2654435761) & 0xffff, COLOR_OFFSET);
  return image;
}

async function writeLibrary(home) {
  const dir = libraryIn(home);
  await mkdir(dir, { recursive: true });
  for (let i = 0; i < PRESETS; i++) {
    await writeFile(path.join(dir, `${WORDS[i % WORDS.length]}_${String(i).padStart(5, '0')}.vps`), presetImage(i));
  }
}

// The engine's renderer process, as the engine itself names it: renderers forked
// from its zygote keep the zygote's command line.
async function rendererPid(browser) {
  const session = await browser.newBrowserCDPSession();
  const { processInfo } = await session.send('SystemInfo.getProcessInfo');
  await session.detach();
  const renderers = processInfo.filter((p) => p.type === 'renderer');
  if (renderers.length !== 1) throw new Error(`expected one renderer, found ${JSON.stringify(processInfo)}`);
  return renderers[0].id;
}

async function memoryMb(pid) {
  const status = await readFile(`/proc/${pid}/status`, 'utf8');
  const field = (key) => Number(new RegExp(`${key}:\\s+(\\d+) kB`).exec(status)[1]) / 1024;
  return { rssMb: field('VmRSS'), peakMb: field('VmHWM') };
}

function timeRefresh(expected) {
  return new Promise((resolve) => {
    const status = document.getElementById('lib-status');
    const start = performance.now();
    const observer = new MutationObserver(async () => {
      if (status.textContent !== expected) return;
      observer.disconnect();
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
      resolve(performance.now() - start);
    });
    status.textContent = '';
    observer.observe(status, { childList: true, characterData: true, subtree: true });
    document.getElementById('lib-refresh').click();
  });
}

async function timeSearch(query) {
  const input = document.getElementById('lib-search');
  const start = performance.now();
  input.value = query;
  input.dispatchEvent(new Event('input', { bubbles: true }));
  await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const ms = performance.now() - start;
  const box = input.closest('.mgr-pane')?.querySelector('.mgr-list') ?? document.getElementById('lib-list').parentElement;
  const boxRect = box.getBoundingClientRect();
  const rows = Array.from(document.querySelectorAll('#lib-list tr'));
  const inView = rows.filter((row) => {
    const rect = row.getBoundingClientRect();
    return row.offsetParent !== null && rect.bottom > boxRect.top && rect.top < boxRect.bottom;
  });
  return {
    ms,
    rowsInDom: rows.length,
    rowsInView: inView.length,
    firstInView: inView[0]?.querySelector('.lib-name')?.textContent ?? null,
    scrollTop: box.scrollTop,
  };
}

const expected = `${PRESETS} items`;
console.log(`writing ${PRESETS} presets…`);
const pedal = await startWithPedal({ beforeStart: (_sim, home) => writeLibrary(home) });
const { app, page } = pedal;
try {
  const startupMs = await waitFor(
    () =>
      page.evaluate(async (expected) => {
        if (document.getElementById('lib-status')?.textContent !== expected) return null;
        await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
        return performance.now();
      }, expected),
    GUARD_MS,
    'the start-up listing',
  );
  const pid = await rendererPid(app.browser);
  await page.click('#nav-library');
  const report = {
    presets: PRESETS,
    startupMs,
    startupPage: await memoryMb(pid),
    refreshMs: [],
    pageAfterRefresh: [],
    searches: [],
    goal: GOAL,
  };
  for (let repeat = 0; repeat < REPEATS; repeat++) {
    report.refreshMs.push(await page.evaluate(timeRefresh, expected));
    report.pageAfterRefresh.push((await memoryMb(pid)).rssMb);
  }
  for (const query of ['07342', 'lead', 'lead 0', 'zzz', '']) {
    const search = await page.evaluate(timeSearch, query);
    report.searches.push({ query, ...search });
  }
  report.page = await memoryMb(pid);
  // The engine frees a listing's garbage when it next collects, within seconds of rest.
  let settled = report.page.rssMb;
  for (let wait = 0; wait < SETTLE_S; wait += 5) {
    await sleep(5000);
    settled = Math.min(settled, (await memoryMb(pid)).rssMb);
  }
  report.pageAtRestMb = settled;

  const best = Math.min(...report.refreshMs);
  const worstSearch = Math.max(...report.searches.map((s) => s.ms));
  console.log(`start-up listing painted ${startupMs.toFixed(0)} ms after the page's start`);
  console.log(`refresh to painted rows: ${report.refreshMs.map((ms) => ms.toFixed(0)).join(', ')} ms`);
  for (const s of report.searches) {
    console.log(
      `search "${s.query}": ${s.ms.toFixed(1)} ms; rows in the table ${s.rowsInDom}, in view ${s.rowsInView} ` +
        `(first: ${s.firstInView}, scrolled ${s.scrollTop} px)`,
    );
  }
  const worstAfterListing = Math.max(report.startupPage.rssMb, ...report.pageAfterRefresh);
  console.log(
    `page process (renderer), resident: ${report.startupPage.rssMb.toFixed(0)} MB after the start-up listing, ` +
      `${report.pageAfterRefresh.map((mb) => mb.toFixed(0)).join(', ')} MB after each refresh, ` +
      `${report.pageAtRestMb.toFixed(0)} MB at rest; peak ${report.page.peakMb.toFixed(0)} MB`,
  );
  const met = best < GOAL.listMs && worstAfterListing < GOAL.pageMb && worstSearch < GOAL.searchMs;
  console.log(
    `goal: listed under ${GOAL.listMs} ms, page under ${GOAL.pageMb} MB after each listing, ` +
      `search under ${GOAL.searchMs} ms: ${met ? 'met' : 'NOT met'}`,
  );
  await writeFile(path.join(buildDir, 'library-list-bench.json'), JSON.stringify(report, null, 2));
} finally {
  await pedal.stop();
}
