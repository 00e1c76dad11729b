// The ten play-mode icons drawn in the real engine, each on a 32 × 13 icon
// canvas the way the PLAY knob shows them (every set bit a 1 × 1 pixel in
// #e8e8ec at x + xOff), read back from the canvases and photographed.
// The knob widget itself is not built yet, so the sheet below draws them.
import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, it } from 'node:test';
import { bundleForPage, artefactDir, programForSuite } from '../support/index.mjs';

const CANVAS_W = 32;
const CANVAS_H = 13;
const LIT = [0xe8, 0xe8, 0xec, 255];
const SCALE = 10;
const PLAY_MODE_NAMES = [
  'FWD LOOP',
  'FWD 1SHOT',
  'REV LOOP',
  'REV 1SHOT',
  'FWD-REV LOOP',
  'FWD-REV 1SHOT',
  'REV-FWD LOOP',
  'REV-FWD 1SHOT',
  'RND LOOP',
  'RND 1SHOT',
];

const ICON_SHEET_SOURCE = `
import { iconBit, PLAY_MODE_ICONS } from './main/editor/playModeIcons';
import { PLAY_MODES } from './main/preset/valueLists';

export function drawIconSheet(root: HTMLElement, width: number, height: number, scale: number): number {
  PLAY_MODE_ICONS.forEach((icon, mode) => {
    const cell = document.createElement('figure');
    cell.style.cssText = 'margin:0;display:flex;flex-direction:column;align-items:center;gap:6px';
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    canvas.dataset.mode = String(mode);
    canvas.style.cssText =
      'width:' + width * scale + 'px;height:' + height * scale + 'px;image-rendering:pixelated;background:#000';
    const ctx = canvas.getContext('2d')!;
    ctx.clearRect(0, 0, width, height);
    ctx.fillStyle = '#e8e8ec';
    for (let y = 0; y < icon.h; y++) {
      for (let x = 0; x < icon.w; x++) if (iconBit(icon, x, y)) ctx.fillRect(x + icon.xOff, y, 1, 1);
    }
    const label = document.createElement('figcaption');
    label.textContent = PLAY_MODES[mode] ?? '';
    cell.append(canvas, label);
    root.append(cell);
  });
  return PLAY_MODE_ICONS.length;
}

export { PLAY_MODE_ICONS, PLAY_MODES };
`;

// The bitmap layout decoded here on its own: rows from the top, 28 pixels a
// row, the first pixel of a byte its most significant bit.
function expectedPixels({ w, h, xOff, bits }) {
  const lit = new Set();
  for (let k = 0; k < w * h; k++) {
    if (bits[Math.floor(k / 8)] & (0x80 >> (k % 8))) lit.add(`${(k % w) + xOff},${Math.floor(k / w)}`);
  }
  return lit;
}

describe('the play-mode icons in the window', () => {
  const program = programForSuite();

  it('draws each icon bit for bit on its icon canvas', async () => {
    const { page } = program.app;
    await page.setContent('<!doctype html><html><head><title>play modes</title></head><body></body></html>');
    // Evaluated over the debugging port, so the page's script policy does not apply to the test code.
    await page.evaluate(await bundleForPage('IconSheet', ICON_SHEET_SOURCE));
    const drawn = await page.evaluate(
      ([w, h, scale]) => {
        document.body.style.cssText =
          'margin:0;padding:16px;background:#0b0b0f;color:#c8c8d0;font:12px sans-serif;' +
          'display:inline-grid;grid-template-columns:repeat(5,max-content);gap:18px 24px';
        return window.IconSheet.drawIconSheet(document.body, w, h, scale);
      },
      [CANVAS_W, CANVAS_H, SCALE],
    );
    assert.equal(drawn, 10);

    const { icons, names, rendered } = await page.evaluate(() => ({
      icons: window.IconSheet.PLAY_MODE_ICONS.map((icon) => ({ ...icon, bits: [...icon.bits] })),
      names: [...document.querySelectorAll('figcaption')].map((f) => f.textContent),
      rendered: [...document.querySelectorAll('canvas[data-mode]')].map((canvas) => [
        ...canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data,
      ]),
    }));
    assert.deepEqual(names, PLAY_MODE_NAMES);
    assert.equal(rendered.length, 10);

    const seen = new Set();
    rendered.forEach((data, mode) => {
      const expected = expectedPixels(icons[mode]);
      assert.ok(expected.size > 20, `icon ${mode} has only ${expected.size} pixels`);
      const lit = new Set();
      for (let y = 0; y < CANVAS_H; y++) {
        for (let x = 0; x < CANVAS_W; x++) {
          const px = data.slice((y * CANVAS_W + x) * 4, (y * CANVAS_W + x) * 4 + 4);
          if (px[3] === 0) continue;
          assert.deepEqual(px, LIT, `icon ${mode} pixel ${x},${y}`);
          lit.add(`${x},${y}`);
        }
      }
      // Also catches an icon pushed off the canvas by its offset.
      assert.deepEqual([...lit].sort(), [...expected].sort(), `icon ${mode}`);
      const key = [...lit].sort().join(' ');
      assert.ok(!seen.has(key), `icon ${mode} looks like another one`);
      seen.add(key);
    });

    // FWD 1SHOT as the pedal draws it: the triangle's tip and widest row, then
    // the bar, all four columns to the right.
    const row = (mode, y) =>
      Array.from({ length: CANVAS_W }, (_, x) => x).filter((x) => rendered[mode][(y * CANVAS_W + x) * 4 + 3] > 0);
    assert.deepEqual(row(1, 0), [8, 18, 19]);
    assert.deepEqual(row(1, 6), [8, 9, 10, 11, 12, 13, 14, 18, 19]);
    assert.deepEqual(row(1, 12), [8, 18, 19]);

    await page.locator('body').screenshot({ path: path.join(artefactDir, 'play-mode-icons.png') });
  });
});
