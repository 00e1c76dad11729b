// The scope in the real window against the simulated pedal: the scope canvas
// draws the pedal's visualisation frames in the preset's mode and colour, the
// full-window scope opens and closes, and the developer drawer's screen capture
// shows the pedal's own screen and saves it as a PNG file into ~/Downloads.
import assert from 'node:assert/strict';
import { readdir, readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';
import { artefactDir, waitFor, pedalProgramForSuite, click, textOf } from '../support/index.mjs';

// Generous guards, never measures.
const GUARD_MS = 20_000;

// Parameter ids of the preset's colour (high, low byte) and scope mode.
const COLOR_HI = 220;
const COLOR_LO = 221;
const SCOPE_MODE = 222;

// The colours on a canvas: lit pixel count and the distinct [r, g, b] values.
function canvasColours(page, id) {
  return page.evaluate((id) => {
    const canvas = document.getElementById(id);
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    const colours = new Set();
    let lit = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] || data[i + 1] || data[i + 2]) {
        lit++;
        colours.add(`${data[i]},${data[i + 1]},${data[i + 2]}`);
      }
    }
    return { lit, colours: [...colours].map((c) => c.split(',').map(Number)) };
  }, id);
}

// The simulated pedal's screen: red x/4, green y/2, blue (x+y)/8, shown plainly.
function testCard(x, y) {
  return [Math.round(((x >> 2) * 255) / 31), Math.round(((y >> 1) * 255) / 63), Math.round((((x + y) >> 3) * 255) / 31)];
}

async function setScopeMode(sim, page, mode) {
  assert.equal(await sim.control(`knob ${SCOPE_MODE} ${mode}`), 'ok');
  await waitFor(async () => (await textOf(page, 'viz-count')).includes(`type=${mode},`), GUARD_MS, `frames of mode ${mode}`);
}

describe('the scope and the screen capture', () => {
  const pedal = pedalProgramForSuite({ ready: 'connected' });

  it('draws the pedal’s frames in each mode, in shades of the preset’s colour', async () => {
    const { page, sim } = pedal;
    assert.equal(await sim.control(`knob ${COLOR_HI} 0xF8`), 'ok'); // red 0xF800
    assert.equal(await sim.control(`knob ${COLOR_LO} 0`), 'ok');
    const modes = { NORMAL: 0, CIRCLE: 2, KALEID: 3, STRIPE: 5, TUNNEL: 6, CUBE: 8, MOZAIC: 10 };
    for (const [name, mode] of Object.entries(modes)) {
      await setScopeMode(sim, page, mode);
      await waitFor(async () => (await canvasColours(page, 'scope-canvas')).lit > 0, GUARD_MS, `${name} drawn`);
      const { lit, colours } = await canvasColours(page, 'scope-canvas');
      assert.ok(lit > 20, `${name} lit only ${lit} pixels`);
      // Red dimmed by the level stays pure red through the colour emulation.
      for (const [, g, b] of colours) assert.deepEqual([g, b], [0, 0], `${name} drew ${colours.join(' ')}`);
      await page.locator('#top-band').screenshot({ path: path.join(artefactDir, `scope-${name.toLowerCase()}.png`) });
    }
  });

  it('keeps drawing: successive frames change the picture', async () => {
    const { page, sim } = pedal;
    await setScopeMode(sim, page, 0);
    const picture = () =>
      page.evaluate(() => {
        const canvas = document.getElementById('scope-canvas');
        return Array.from(canvas.getContext('2d').getImageData(0, 0, 128, 128).data).join(',');
      });
    const first = await picture();
    await waitFor(async () => (await picture()) !== first, GUARD_MS, 'a new frame on the scope');
  });

  it('shows a black screen for a mode it has no drawing for', async () => {
    const { page, sim } = pedal;
    await setScopeMode(sim, page, 12);
    await waitFor(async () => (await canvasColours(page, 'scope-canvas')).lit === 0, GUARD_MS, 'a black scope');
    await setScopeMode(sim, page, 11); // RANDOM
    await waitFor(async () => (await canvasColours(page, 'scope-canvas')).lit > 20, GUARD_MS, 'RANDOM drawn');
  });

  it('opens the full-window scope with the button and a double-click, and leaves it with Escape and a click', async () => {
    const { page } = pedal;
    const state = () =>
      page.evaluate(() => {
        const canvas = document.getElementById('scope-canvas');
        const box = canvas.getBoundingClientRect();
        return {
          on: !document.getElementById('scope-fs').hidden,
          parent: canvas.parentElement.id,
          canvases: document.querySelectorAll('canvas#scope-canvas').length,
          size: Math.round(box.width),
          fit: Math.min(window.innerWidth, window.innerHeight),
          overlayWidth: Math.round(document.getElementById('scope-fs').getBoundingClientRect().width),
          windowWidth: window.innerWidth,
        };
      });
    // The EDIT page ignores the pointer while its editor is offline, so the scope's
    // own controls get DOM events; the overlay, above everything, gets the mouse.
    await click(page, 'scope-fs-btn');
    let now = await state();
    assert.deepEqual([now.on, now.parent, now.canvases], [true, 'scope-fs', 1]);
    assert.equal(now.size, now.fit);
    assert.equal(now.overlayWidth, now.windowWidth, 'the overlay covers the whole window, the scrollbar room too');
    // The scope keeps drawing into the moved canvas.
    await waitFor(async () => (await canvasColours(page, 'scope-canvas')).lit > 20, GUARD_MS, 'drawing in full window');
    await page.screenshot({ path: path.join(artefactDir, 'scope-full-window.png') });
    await page.keyboard.press('Escape');
    now = await state();
    assert.deepEqual([now.on, now.parent, now.size], [false, 'scope-home', 128]);

    await page.evaluate(() =>
      document.getElementById('scope-canvas').dispatchEvent(new MouseEvent('dblclick', { bubbles: true })),
    );
    assert.equal((await state()).on, true);
    await page.mouse.click(3, 3); // the overlay covers everything, its own button included
    now = await state();
    assert.deepEqual([now.on, now.parent], [false, 'scope-home']);
  });

  it('captures the pedal’s own screen and saves it as a PNG file into ~/Downloads', async () => {
    const { page, home } = pedal;
    await click(page, 'screen-capture');
    await waitFor(async () => /^OK \(\d+ms\)$/.test(await textOf(page, 'screen-capture-status')), GUARD_MS, 'the capture');
    assert.match(await textOf(page, 'event-log'), /SCREEN_CAPTURE OK {2}32KB \/ 565 chunks in \d+ms/);
    const shown = await page.evaluate(() =>
      Array.from(document.getElementById('cap-canvas').getContext('2d').getImageData(0, 0, 128, 128).data),
    );
    for (let y = 0; y < 128; y++) {
      for (let x = 0; x < 128; x++) {
        const i = 4 * (y * 128 + x);
        assert.deepEqual(shown.slice(i, i + 4), [...testCard(x, y), 255], `capture pixel (${x}, ${y})`);
      }
    }
    // The drawer sits on the LIBRARY page, hidden; shown here only for its picture.
    await click(page, 'nav-library');
    await page.evaluate(() => {
      document.getElementById('legacy').hidden = false;
      document.getElementById('legacy').open = true;
    });
    await page.locator('#legacy').screenshot({ path: path.join(artefactDir, 'screen-capture-drawer.png') });
    await page.evaluate(() => (document.getElementById('legacy').hidden = true));
    await click(page, 'nav-edit');

    // A file where the Downloads folder belongs: the failure is said where the user acted.
    const downloads = path.join(home, 'Downloads');
    await writeFile(downloads, '');
    await click(page, 'screen-save');
    await waitFor(async () => /save capture failed: /.test(await textOf(page, 'event-log')), GUARD_MS, 'the refusal');
    assert.match(await textOf(page, 'screen-capture-status'), /^save failed: /);
    await rm(downloads);

    // No Downloads folder: the save makes it.
    await click(page, 'screen-save');
    await waitFor(async () => /SAVE capture → /.test(await textOf(page, 'event-log')), GUARD_MS, 'the save');
    const files = await readdir(downloads);
    assert.equal(files.length, 1);
    assert.match(files[0], /^oledcap_\d{8}_\d{6}\.png$/);
    assert.match(await textOf(page, 'event-log'), new RegExp(`SAVE capture → ${path.join(downloads, files[0])}`));

    const png = await readFile(path.join(downloads, files[0]));
    assert.deepEqual([...png.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    assert.equal(png.toString('latin1', 12, 16), 'IHDR');
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [128, 128]);
    // Decoded again, the file holds the pedal's screen.
    const decoded = await page.evaluate(async (base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
      const canvas = document.createElement('canvas');
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
      const ctx = canvas.getContext('2d');
      ctx.drawImage(bitmap, 0, 0);
      return Array.from(ctx.getImageData(0, 0, 128, 128).data);
    }, png.toString('base64'));
    for (const [x, y] of [
      [0, 0],
      [127, 0],
      [0, 127],
      [127, 127],
      [64, 33],
      [5, 90],
    ]) {
      const i = 4 * (y * 128 + x);
      assert.deepEqual(decoded.slice(i, i + 4), [...testCard(x, y), 255], `file pixel (${x}, ${y})`);
    }
  });
});
