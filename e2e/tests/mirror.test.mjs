// The mirror's wave tables, colour table and drawing primitives in the real
// engine: a test page draws every wave of the wave list through the mirror's
// frames and canvases, and its screenshot is kept with the test results.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import path from 'node:path';
import { describe, it } from 'node:test';
import { artefactDir, root, programForSuite } from '../support/index.mjs';

// The page's own bundler, from the page's toolchain.
const esbuild = createRequire(path.join(root, 'web/package.json'))('esbuild');

async function bundleWaveSheet() {
  const result = await esbuild.build({
    entryPoints: [path.join(root, 'web/test/mirror/waveSheet.ts')],
    bundle: true,
    format: 'iife',
    globalName: 'WaveSheet',
    target: 'chrome102',
    write: false,
    logLevel: 'silent',
  });
  // Playwright evaluates a text inside a function, so the name is handed to the window.
  return `${result.outputFiles[0].text}\nwindow.WaveSheet = WaveSheet;`;
}

describe('the mirror in the window', () => {
  const program = programForSuite();

  it('draws every wave with the mirror primitives', async () => {
    const { page } = program.app;
    const script = await bundleWaveSheet();
    await page.setContent('<!doctype html><html><head><title>waves</title></head><body></body></html>');
    // Evaluated over the debugging port, so the page's script policy does not apply to the test code.
    await page.evaluate(script);
    const drawn = await page.evaluate(() => {
      document.body.style.margin = '0';
      document.body.style.background = '#0b0b0f';
      return window.WaveSheet.drawWaveSheet(document.body);
    });
    assert.equal(drawn, 100);

    // Read back through the engine's own canvas: every wave left lit pixels, and
    // a white trace came out as the colour table's white.
    const lit = await page.evaluate(() =>
      [...document.querySelectorAll('canvas[data-wave]')].map((canvas) => {
        const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
        let count = 0;
        let white = 0;
        for (let i = 0; i < data.length; i += 4) {
          if (data[i] || data[i + 1] || data[i + 2]) count++;
          if (data[i] === 255 && data[i + 1] === 255 && data[i + 2] === 255 && data[i + 3] === 255) white++;
        }
        return { wave: Number(canvas.dataset.wave), count, white };
      }),
    );
    assert.equal(lit.length, 100);
    for (const { wave, count, white } of lit) {
      assert.ok(count > 40, `wave ${wave} drew only ${count} pixels`);
      if (wave < 80) assert.ok(white > 40, `wave ${wave} has only ${white} white pixels`);
    }

    await page.screenshot({ path: path.join(artefactDir, 'mirror-waves.png') });
  });
});
