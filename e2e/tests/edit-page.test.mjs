// The EDIT page in the real window: its cards offline, then connected to the
// simulated pedal, turned with the mouse and from the pedal's side.
import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, it } from 'node:test';
import {
  bundleForPage,
  artefactDir,
  waitFor,
  pedalProgramForSuite,
  programForSuite,
  cell,
  pedalParam,
} from '../support/index.mjs';

const WAIT_MS = 10_000;

const valueText = (page, id) => cell(page, id).locator('.cell-value').textContent();
const sliderValue = (page, id) => cell(page, id).locator('input[type=range]').inputValue().then(Number);

async function waitForPedalParam(sim, id, expected) {
  await waitFor(async () => (await pedalParam(sim, id)) === expected, WAIT_MS, `pedal byte ${id} = ${expected}`);
}

/** [r, g, b, a] of a knob canvas's pixel (canvas pixels, drawn at twice the shown size). */
const knobPixel = (page, id, x, y) =>
  cell(page, id)
    .locator('canvas.knob')
    .evaluate((canvas, [px, py]) => [...canvas.getContext('2d').getImageData(px, py, 1, 1).data], [x, y]);

// Where the value arc ends at the top of the range: 2.25 π on the 30 px arc of a 68 px canvas.
const ARC_END_PIXEL = [34 + Math.round(30 * Math.cos(2.25 * Math.PI)), 34 + Math.round(30 * Math.sin(2.25 * Math.PI))];
const FREQ_ACCENT = [0xc2, 0xa2, 0x4b, 255];

/** The centre of a knob's canvas on the screen. */
async function knobCentre(page, id) {
  const box = await cell(page, id).locator('canvas.knob').boundingBox();
  assert.ok(box, `knob ${id} is on screen`);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

describe('the EDIT page offline', () => {
  const program = programForSuite();

  it('shows every card greyed under the offline note, with the buffer buttons disabled', async () => {
    const { page } = program.app;
    await page.waitForFunction(() => document.querySelectorAll('#editor .cell').length === 102);
    const state = await page.evaluate(() => ({
      offline: document.getElementById('editor').classList.contains('offline'),
      note: getComputedStyle(document.getElementById('editor-offline-note')).display,
      opacity: getComputedStyle(document.getElementById('flow-row')).opacity,
      values: [...document.querySelectorAll('#flow-row .cell-value')].slice(0, 3).map((v) => v.textContent),
      disabled: ['lib-save', 'lib-load', 'backup-all'].map((id) => document.getElementById(id).disabled),
      canvases: ['osc-wave-a', 'filter-curve', 'adsr-canvas-0', 'lfo-canvas-1', 'env-canvas', 'mod-canvas-6'].filter(
        (id) => document.getElementById(id) instanceof HTMLCanvasElement,
      ).length,
    }));
    assert.deepEqual(state, {
      offline: true,
      note: 'block',
      opacity: '0.35',
      values: ['—', '—', '—'],
      disabled: [true, true, true],
      canvases: 6,
    });
    await page.screenshot({ path: path.join(artefactDir, 'edit-page-offline.png') });
  });

  it('has fonts for its full-width sign, the Japanese log lines and the full-screen sign', async () => {
    const { page } = program.app;
    // A glyph no font has is drawn as the engine's stand-in; a covered sign must look different.
    const lacking = await page.evaluate(() => {
      const draw = (text) => {
        const canvas = document.createElement('canvas');
        canvas.width = 64;
        canvas.height = 32;
        const ctx = canvas.getContext('2d');
        ctx.font = getComputedStyle(document.getElementById('lib-save')).font;
        ctx.fillStyle = '#fff';
        ctx.textBaseline = 'middle';
        ctx.fillText(text, 4, 16);
        return ctx.getImageData(0, 0, 64, 32).data.join(',');
      };
      const missing = draw('\u{10FFFD}');
      return ['＋', '接', '続', '⛶', 'A'].filter((sign) => draw(sign) === missing);
    });
    assert.deepEqual(lacking, []);
  });

  it('draws the x of a hex number in the developer drawer as a letter, not as a multiplication sign', async () => {
    const { page } = program.app;
    // The drawers live at the foot of the LIBRARY page.
    await page.evaluate(() => document.getElementById('nav-library').click());
    const widths = await page.evaluate(() => {
      const drawer = document.getElementById('legacy');
      const button = document.getElementById('screen-capture');
      const label = button.textContent;
      drawer.hidden = false;
      drawer.open = true;
      const width = (text) => {
        button.textContent = text;
        const range = document.createRange();
        range.selectNodeContents(button);
        return range.getBoundingClientRect().width;
      };
      const result = { asTyped: width(label), withTimesSign: width(label.replace('x', '\u00d7')) };
      button.textContent = label;
      drawer.open = false;
      drawer.hidden = true;
      return result;
    });
    await page.evaluate(() => document.getElementById('nav-edit').click());
    assert.match(await page.locator('#screen-capture').textContent(), /0x3F/);
    assert.notEqual(widths.asTyped, widths.withTimesSign);
  });
});

describe('the EDIT page against the simulated pedal', () => {
  const pedal = pedalProgramForSuite({ ready: 'editor online' });

  it("shows the pedal's sound on every widget", async () => {
    const { page, sim } = pedal;
    const buffer = (await sim.control('edit-buffer')).slice(3);
    const bytes = Array.from({ length: 256 }, (_, i) => parseInt(buffer.slice(i * 2, i * 2 + 2), 16));
    const shown = await page.evaluate(() =>
      [...document.querySelectorAll('#editor .cell')].map((c) => [
        Number(c.dataset.id),
        Number(c.querySelector('input[type=range]').value),
        Number(c.querySelector('input[type=range]').max),
      ]),
    );
    assert.equal(shown.length, 102);
    for (const [id, value, max] of shown) assert.equal(value, Math.min(bytes[id], max), `widget ${id}`);
    await page.screenshot({ path: path.join(artefactDir, 'edit-page-connected.png') });
  });

  it("drags a knob: its value box and the pedal's byte follow, and a drag past the window clamps", async () => {
    const { page, sim } = pedal;
    await sim.control('knob 17 40');
    await waitFor(async () => (await sliderValue(page, 17)) === 40, WAIT_MS, 'FREQ at 40');
    assert.notDeepEqual(await knobPixel(page, 17, ...ARC_END_PIXEL), FREQ_ACCENT);
    const { x, y } = await knobCentre(page, 17);
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x, y - 20, { steps: 4 });
    await page.mouse.move(x, y - 40, { steps: 4 });
    // 40 px of the 160 px sweep: a quarter of 127 up
    assert.equal(await sliderValue(page, 17), 72);
    assert.equal(await valueText(page, 17), '72');
    await waitForPedalParam(sim, 17, 72);
    await page.mouse.move(x, -2000, { steps: 3 });
    await page.mouse.up();
    assert.equal(await valueText(page, 17), '127');
    assert.deepEqual(await knobPixel(page, 17, ...ARC_END_PIXEL), FREQ_ACCENT);
    await waitForPedalParam(sim, 17, 127);
  });

  it('steps a knob with the wheel and sets a bipolar one to its centre by double-click', async () => {
    const { page, sim } = pedal;
    await sim.control('knob 18 50');
    await waitFor(async () => (await sliderValue(page, 18)) === 50, WAIT_MS, 'RES at 50');
    const res = await knobCentre(page, 18);
    await page.mouse.move(res.x, res.y);
    await page.mouse.wheel(0, -36);
    await waitFor(async () => (await sliderValue(page, 18)) === 53, WAIT_MS, 'RES three steps up');
    await waitForPedalParam(sim, 18, 53);

    await sim.control('knob 10 40');
    await waitFor(async () => (await valueText(page, 10)) === '+16st', WAIT_MS, 'OSC B PITCH at +16st');
    const pitch = await knobCentre(page, 10);
    await page.mouse.dblclick(pitch.x, pitch.y);
    await waitFor(async () => (await valueText(page, 10)) === '0st', WAIT_MS, 'OSC B PITCH centred');
    await waitForPedalParam(sim, 10, 24);
  });

  it('writes a list choice and a pill click into the pedal', async () => {
    const { page, sim } = pedal;
    await sim.control('knob 32 0');
    await waitFor(async () => (await valueText(page, 32)) === 'WARM', WAIT_MS, 'REVERB TYPE WARM');
    const reverb = await knobCentre(page, 32);
    await page.mouse.move(reverb.x, reverb.y);
    await page.mouse.wheel(0, -24);
    await waitFor(async () => (await valueText(page, 32)) === 'BRIGHT', WAIT_MS, 'REVERB TYPE BRIGHT');
    await waitForPedalParam(sim, 32, 2);

    await sim.control('knob 122 0');
    await waitFor(async () => (await sliderValue(page, 122)) === 0, WAIT_MS, 'LFO1 SYNC off');
    await cell(page, 122).locator('.pill-switch').click();
    await waitForPedalParam(sim, 122, 1);
    // the synced LFO shows its division in place of its rate
    assert.equal(await cell(page, 39).isHidden(), true);
    assert.equal(await cell(page, 126).isVisible(), true);
  });

  it('shows bytes beyond their lists as numbers, the knob at its end, without a page error', async () => {
    const { page, sim } = pedal;
    const errors = [];
    const onError = (error) => errors.push(error.message);
    page.on('pageerror', onError);
    try {
      await sim.control('knob 86 200');
      await sim.control('knob 9 57');
      await waitFor(async () => (await valueText(page, 86)) === '200', WAIT_MS, 'OCT showing 200');
      await waitFor(
        async () => (await cell(page, 9).getAttribute('title')).endsWith('\nvalue 57'),
        WAIT_MS,
        'OSC B WAVE titled 57',
      );
      assert.deepEqual([await sliderValue(page, 86), await sliderValue(page, 9)], [4, 19]);
      await page.evaluate(() => window.__VESPARO_EDIT_VIEW__.refreshEditor());
      assert.equal(await valueText(page, 86), '200');
    } finally {
      page.off('pageerror', onError);
    }
    assert.deepEqual(errors, []);
  });

  it('follows a sample wave on OSC A: PLAY with its icon, the HARDSYNC and MORPHING columns greyed', async () => {
    const { page, sim } = pedal;
    await sim.control('knob 7 1');
    await sim.control('knob 2 55');
    await waitFor(async () => await cell(page, 7).isVisible(), WAIT_MS, 'PLAY shown');
    const state = await page.evaluate(() => ({
      hidden: [5, 6].map((id) => document.querySelector(`#editor .cell[data-id="${id}"]`).hidden),
      columnsOff: [2, 3].map((col) =>
        [...document.querySelectorAll(`#mod-matrix [data-col="${col}"]`)].every((el) => el.classList.contains('col-off')),
      ),
      cellsOff: [70, 77].map((id) => document.querySelector(`.cell[data-id="${id}"]`).classList.contains('cell-off')),
    }));
    assert.deepEqual(state, { hidden: [true, true], columnsOff: [true, true], cellsOff: [true, true] });

    // The icon of FWD 1SHOT, pixel for pixel, at its offset.
    await page.evaluate(await bundleForPage('Icons', `export { iconBit, PLAY_MODE_ICONS } from './main/editor/playModeIcons';`));
    const { drawn, expected } = await page.evaluate(() => {
      const canvas = document.querySelector('#editor .cell[data-id="7"] canvas.playmode-icon');
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      const icon = window.Icons.PLAY_MODE_ICONS[1];
      const lit = [];
      const want = [];
      for (let y = 0; y < canvas.height; y++) {
        for (let x = 0; x < canvas.width; x++) {
          if (data[(y * canvas.width + x) * 4 + 3] > 0) lit.push(`${x},${y}`);
          if (window.Icons.iconBit(icon, x - icon.xOff, y)) want.push(`${x},${y}`);
        }
      }
      return { drawn: lit, expected: want };
    });
    assert.ok(expected.length > 20);
    assert.deepEqual(drawn, expected);
    // The flashes; the unsaved mark's endless pulse never ends and is left out.
    await page.waitForFunction(
      () => document.getAnimations().filter((a) => a.effect?.getTiming().iterations !== Infinity).length === 0,
    );
    await cell(page, 7)
      .locator('xpath=ancestor::div[contains(@class, "card")][1]')
      .screenshot({ path: path.join(artefactDir, 'edit-page-osc-a-sample.png') });
  });

  it('moves a knob turned on the pedal, with a flash', async () => {
    const { page, sim } = pedal;
    await sim.control('knob 93 11');
    await waitFor(async () => (await sliderValue(page, 93)) === 11, WAIT_MS, 'MIX at 11');
    await sim.control('knob 93 101');
    await waitFor(async () => (await valueText(page, 93)) === '101', WAIT_MS, 'MIX at 101');
    assert.equal(await cell(page, 93).evaluate((c) => c.classList.contains('flash')), true);
  });
});
