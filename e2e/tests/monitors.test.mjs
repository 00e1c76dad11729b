// The mirror's monitors in the real window against the simulated pedal: with
// the telemetry stream running, every monitor canvas on the editor's cards
// draws, and the oscillator canvases show the edit buffer's waves with their
// captions. The sound is set on the pedal itself (its knobs), as a user would.
import assert from 'node:assert/strict';
import path from 'node:path';
import { before, describe, it } from 'node:test';
import { artefactDir, waitFor, pedalProgramForSuite } from '../support/index.mjs';

// Generous guards, never measures.
const GUARD_MS = 20_000;

const MONITORS = [
  'lfo-canvas-0',
  'lfo-canvas-1',
  'adsr-canvas-0',
  'adsr-canvas-1',
  'adsr-canvas-2',
  ...[0, 1, 2, 3, 4, 5, 6].map((n) => `mod-canvas-${n}`),
  'env-canvas',
  'filter-curve',
];

// A plain sound: OSC A sine with some HARDSYNC, OSC B sawtooth, a formant filter,
// LFO2 on S&H, three different envelopes and every matrix amount neutral but two.
const SOUND = [
  [2, 3],
  [4, 100],
  [5, 40],
  [6, 0],
  [9, 0],
  [11, 80],
  [16, 9],
  [17, 64],
  [18, 30],
  [19, 63],
  [92, 0],
  [38, 0],
  [40, 5],
  [42, 20],
  [43, 60],
  [44, 90],
  [45, 50],
  [46, 90],
  [47, 30],
  [48, 40],
  [49, 100],
  [50, 0],
  [51, 127],
  [52, 127],
  [53, 10],
  ...[54, 58, 62, 66, 70, 74, 78].flatMap((b) => [
    [b, 63],
    [b + 1, 0],
    [b + 2, 0],
    [b + 3, 63],
  ]),
  [63, 100],
  [79, 90],
];

// Lit pixels of a canvas, read back from the engine; for the oscillator
// canvases the white ones too.
function litPixels(page, id) {
  return page.evaluate((id) => {
    const canvas = document.getElementById(id);
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    let lit = 0;
    let white = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i + 3] && (data[i] > 8 || data[i + 1] > 8 || data[i + 2] > 8)) lit++;
      if (data[i] > 240 && data[i + 1] > 240 && data[i + 2] > 240) white++;
    }
    return { lit, white };
  }, id);
}

const captionOf = (page, id) =>
  page.evaluate(
    (id) => [...document.querySelectorAll('[data-caption-for]')].find((el) => el.dataset.captionFor === id)?.textContent,
    id,
  );

describe('the monitors on the editor cards', () => {
  const pedal = pedalProgramForSuite({ ready: 'connected' });

  before(async () => {
    for (const [id, value] of SOUND) assert.equal(await pedal.sim.control(`knob ${id} ${value}`), 'ok');
  });

  it('draw every monitor from the telemetry stream', async () => {
    const { page } = pedal;
    await waitFor(async () => (await litPixels(page, 'mod-canvas-2')).lit > 0, GUARD_MS, 'the matrix monitors');
    // Let the traces fill a little.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    for (const id of MONITORS) {
      const { lit } = await litPixels(page, id);
      assert.ok(lit > 30, `${id} drew only ${lit} pixels`);
    }
    assert.equal(await captionOf(page, 'filter-curve'), 'FRMT MID');
    await page.evaluate(() => document.getElementById('mod-matrix').scrollIntoView());
    await page.screenshot({ path: path.join(artefactDir, 'monitors-matrix.png'), fullPage: true });
  });

  it('show the edit buffer waves with their captions', async () => {
    const { page, sim } = pedal;
    await waitFor(async () => (await captionOf(page, 'osc-wave-a')) === '4.SINE', GUARD_MS, 'the OSC A caption');
    assert.equal(await captionOf(page, 'osc-wave-b'), '1.SAWTOOTH');
    for (const id of ['osc-wave-a', 'osc-wave-b']) {
      const { white } = await litPixels(page, id);
      assert.ok(white > 200, `${id} shows only ${white} white pixels`);
    }
    // A morph wave on OSC B is not offered; on OSC A it shows its layers.
    assert.equal(await sim.control('knob 2 25'), 'ok');
    await waitFor(async () => (await captionOf(page, 'osc-wave-a'))?.startsWith('26.'), GUARD_MS, 'the morph caption');
    await page.evaluate(() => document.getElementById('osc-wave-a').scrollIntoView());
    await page.screenshot({ path: path.join(artefactDir, 'monitors-osc-waves.png') });
  });

  it('names a user table wave by the file in its slot', async () => {
    const { page, sim } = pedal;
    await page.evaluate(() =>
      localStorage.setItem(
        'userWaves.table',
        JSON.stringify(['BIG PAD.wav', null, null, null, null, null, null, null, null, null]),
      ),
    );
    assert.equal(await sim.control('knob 2 80'), 'ok');
    await waitFor(async () => (await captionOf(page, 'osc-wave-a')) === '81.USER WT 1', GUARD_MS, 'the user wave caption');
    const { lit } = await litPixels(page, 'osc-wave-a');
    assert.ok(lit > 100, `the slot's name drew only ${lit} pixels`);
    // The slot after it is known to be empty: nothing drawn.
    assert.equal(await sim.control('knob 2 81'), 'ok');
    await waitFor(async () => (await captionOf(page, 'osc-wave-a')) === '82.USER WT 2', GUARD_MS, 'the next caption');
    assert.equal((await litPixels(page, 'osc-wave-a')).lit, 0);
    assert.equal(await sim.control('knob 2 80'), 'ok');
    await waitFor(async () => (await litPixels(page, 'osc-wave-a')).lit > 100, GUARD_MS, 'the name again');
    await page.evaluate(() => document.getElementById('osc-wave-a').scrollIntoView());
    await page.screenshot({ path: path.join(artefactDir, 'monitors-user-wave.png') });
  });
});
