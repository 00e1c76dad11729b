// The EDIT page's costs in the real window, against the simulated pedal:
//  1. refreshEditor (all 102 widgets, their redraws and the fields), median and
//     worst of 100 runs, each with the layout it causes, against the 16.7 ms of
//     one 60 Hz frame;
//  2. DOM changes while the pedal streams an unchanging state: every mutation,
//     grouped by the nearest element with an id. The status byte's path should
//     add none; the drawer's frame counters change with every frame by design.
// After a build:  node bench/page/edit_refresh.mjs   (VESPARO_BUILD_DIR picks the build folder)
import { makeHome, removeHome, startProgram } from '../../e2e/support/program.mjs';
import { startSimulator } from '../../e2e/support/simulator.mjs';

const RUNS = 100;
const FRAME_MS = 1000 / 60;
const STREAM_WATCH_MS = 3000;

const sim = await startSimulator();
const home = await makeHome();
const app = await startProgram({ home, simulator: sim.dir });
try {
  const { page } = app;
  await page.waitForFunction(() => !document.getElementById('editor').classList.contains('offline'), null, {
    timeout: 30_000,
  });
  const size = await page.evaluate(() => `${window.innerWidth}×${window.innerHeight}`);

  const times = await page.evaluate(async (runs) => {
    const view = window.__VESPARO_EDIT_VIEW__;
    const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
    const script = [];
    const withLayout = [];
    for (let i = 0; i < runs; i++) {
      await nextFrame();
      const t0 = performance.now();
      view.refreshEditor();
      const t1 = performance.now();
      document.getElementById('editor').getBoundingClientRect();
      const t2 = performance.now();
      script.push(t1 - t0);
      withLayout.push(t2 - t0);
    }
    return { script, withLayout, widgets: view.knobWidgets.size };
  }, RUNS);

  const stats = (list) => {
    const sorted = [...list].sort((a, b) => a - b);
    return { median: sorted[Math.floor(sorted.length / 2)], worst: sorted[sorted.length - 1] };
  };
  const line = (name, list) => {
    const { median, worst } = stats(list);
    const verdict = worst <= FRAME_MS ? 'within' : median <= FRAME_MS ? 'median within, worst over' : 'over';
    console.log(
      `${name}: median ${median.toFixed(2)} ms, worst ${worst.toFixed(2)} ms of ${RUNS} runs (${verdict} one ${FRAME_MS.toFixed(1)} ms frame)`,
    );
  };
  console.log(`window ${size}, ${times.widgets} widgets`);
  line('refreshEditor', times.script);
  line('refreshEditor + layout', times.withLayout);

  const watched = await page.evaluate(async (ms) => {
    const byOwner = {};
    let frames = 0;
    const unlisten = await window.__VESPARO_BRIDGE__.listen('hid://viz-frame', () => (frames += 1));
    // Let a change of state the connect left behind settle first.
    await new Promise((resolve) => setTimeout(resolve, 300));
    const observer = new MutationObserver((records) => {
      for (const r of records) {
        let el = r.target.nodeType === Node.ELEMENT_NODE ? r.target : r.target.parentElement;
        while (el && !el.id) el = el.parentElement;
        const key = `${el ? `#${el.id}` : '(document)'} ${r.type}${r.attributeName ? ` ${r.attributeName}` : ''}`;
        byOwner[key] = (byOwner[key] ?? 0) + 1;
      }
    });
    frames = 0;
    observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    await new Promise((resolve) => setTimeout(resolve, ms));
    observer.disconnect();
    unlisten();
    return { frames, byOwner };
  }, STREAM_WATCH_MS);
  console.log(`streaming ${STREAM_WATCH_MS} ms: ${watched.frames} scope frames`);
  const owners = Object.entries(watched.byOwner);
  if (owners.length === 0) console.log('  no DOM change');
  for (const [owner, count] of owners) console.log(`  ${count} × ${owner}`);
} finally {
  await app.quit();
  await removeHome(home);
  await sim.stop();
}
