// The UTIL band and the quick fields in the real window against the simulated
// pedal: staged changes reach the pedal with Apply, the colour strip writes
// once per pause, the global settings survive a reconnect, and MIDI Learn
// takes a knob turned on the pedal. What reached the pedal is read from the
// simulator's control socket.
import assert from 'node:assert/strict';
import path from 'node:path';
import { before, describe, it } from 'node:test';
import {
  bundleForPage,
  artefactDir,
  waitFor,
  pedalProgramForSuite,
  pageBuffer,
  pedalParam,
  pedalRequests,
} from '../support/index.mjs';

// Generous guards, never measures.
const GUARD_MS = 20_000;
// Longer than the quick fields' quiet time, so a drag's write has gone out.
const PAUSE_MS = 1500;

const field = (id) => `.sfield[data-id="${id}"]`;
const text = (page, selector) => page.locator(selector).textContent();

async function waitForPedal(sim, id, expected) {
  await waitFor(async () => (await pedalParam(sim, id)) === expected, GUARD_MS, `pedal param ${id} = ${expected}`);
}

const imageWrites = (sim) => pedalRequests(sim, 'EDIT_BUFFER_WRITE');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

describe('the UTIL band against the pedal', () => {
  const pedal = pedalProgramForSuite({ ready: 'sound read' });

  before(async () => {
    await pedal.page.setViewportSize({ width: 1760, height: 1300 });
    await pedal.page.locator('#global-card').waitFor({ state: 'visible', timeout: GUARD_MS });
    await pedal.page.evaluate(
      await bundleForPage(
        'ColourCheck',
        "export { rgb565ToCss } from './main/colors';\nexport { RAINBOW_565 } from './mirror/palette';",
      ),
    );
  });

  it('stages a TUNING change, sends nothing until Apply, then the pedal’s edit buffer holds it', async () => {
    const { page, sim } = pedal;
    const before = await pedalParam(sim, 84);
    const chosen = (before + 3) % 9;
    await page.selectOption(`${field(84)} select`, String(chosen));
    assert.equal(await text(page, '#settings-staged-note'), '● 1 pending');
    assert.equal(await page.locator(field(84)).getAttribute('class'), 'sfield staged');
    assert.equal(await pedalParam(sim, 84), before);
    await page.locator('#settings-band').screenshot({ path: path.join(artefactDir, 'settings-staged.png') });

    await page.click('#settings-apply');
    await waitForPedal(sim, 84, chosen);
    await waitFor(async () => (await text(page, '#settings-staged-note')) === '', GUARD_MS, 'the staging emptied');
    const answer = await sim.control('edit-buffer');
    assert.deepEqual(await pageBuffer(page), [...Buffer.from(answer.slice(3), 'hex')]);
    assert.equal(await page.locator('#settings-apply').isDisabled(), true);
  });

  it('writes a drag over the colour strip once per pause, and the header chip takes the colour', async () => {
    const { page, sim } = pedal;
    const strip = page.locator(`${field(220)} canvas.color-strip`);
    const box = await strip.boundingBox();
    assert.ok(box, 'the colour strip is on screen');
    const y = box.y + box.height / 2;
    const entryAt = (x) => Math.min(112, Math.max(0, Math.floor(((x - box.x) / box.width) * 113)));

    const expectColour = async (x) => {
      const colour = await page.evaluate((k) => [...window.ColourCheck.RAINBOW_565, 65535][k], entryAt(x));
      await waitForPedal(sim, 221, colour & 255);
      assert.equal(await pedalParam(sim, 220), colour >> 8);
      const css = await page.evaluate((c) => window.ColourCheck.rgb565ToCss(c), colour);
      await waitFor(
        async () => (await page.locator('#hdr-chip').evaluate((chip) => chip.style.backgroundColor)) === css.replace(/,/g, ', '),
        GUARD_MS,
        `the header chip in ${css}`,
      );
    };

    // Where the engine let more than the retry delay pass between two pointer
    // events (a loaded machine), a write may go out there: that gap is a pause.
    await strip.evaluate((canvas) => {
      window.stripEvents = [];
      for (const type of ['pointerdown', 'pointermove'])
        canvas.addEventListener(type, () => window.stripEvents.push(performance.now()));
    });
    const pausesInDrag = () =>
      page.evaluate(() => {
        const at = window.stripEvents.splice(0);
        return at.slice(1).filter((t, i) => t - at[i] > 100).length;
      });
    const drag = async (fromX, toX, steps) => {
      const writes = await imageWrites(sim);
      await page.mouse.move(fromX, y);
      await page.mouse.down();
      await page.mouse.move(toX, y, { steps });
      await page.mouse.up();
      await sleep(PAUSE_MS);
      const written = (await imageWrites(sim)) - writes;
      const pauses = 1 + (await pausesInDrag());
      assert.ok(written >= 1 && written <= pauses, `${written} writes for ${steps} moves and ${pauses} pauses`);
      await expectColour(toX);
    };

    await drag(box.x + 10, box.x + box.width * 0.6, 40);
    await drag(box.x + box.width * 0.3, box.x + box.width * 0.2, 25);
    await page.locator('#top-band').screenshot({ path: path.join(artefactDir, 'settings-colour-strip.png') });
  });

  it('writes the global settings, reads them back at the next connect, and keeps a value beyond its list', async () => {
    const { page, sim } = pedal;
    // The pedal holds a BANK SW value no list entry names.
    assert.equal(await sim.control('knob 257 9'), 'ok');
    await waitFor(async () => (await text(page, `${field(257)} select option:checked`)) === '9?', GUARD_MS, 'BANK SW as 9?');
    const byp = await pedalParam(sim, 256);
    await page.selectOption(`${field(256)} select`, String(1 - byp));
    await page.click('#settings-apply');
    await waitForPedal(sim, 256, 1 - byp);
    assert.equal(await pedalParam(sim, 257), 9);

    await page.click('#hid-disconnect');
    await page.locator('#global-card').waitFor({ state: 'hidden', timeout: GUARD_MS });
    await page.click('#hid-connect');
    await page.locator('#global-card').waitFor({ state: 'visible', timeout: GUARD_MS });
    await waitFor(
      async () => (await page.locator(`${field(256)} select`).inputValue()) === String(1 - byp),
      GUARD_MS,
      'BYP WET OUT read back',
    );
    assert.equal(await text(page, `${field(257)} select option:checked`), '9?');
    await page.locator('#settings-band').screenshot({ path: path.join(artefactDir, 'settings-globals.png') });
  });

  it('learns the CC of a knob turned on the pedal, and Apply sends it with the full range', async () => {
    const { page, sim } = pedal;
    await page.locator('.settings-tab', { hasText: 'ENCODERS' }).click();
    const row = page.locator('.assign-pane:not([hidden]) .assign-row').first();
    await row.locator('.learn-btn').click();
    assert.equal(await text(page, '#assign-learn-status'), 'Move a control on the pedal (or on screen)… Esc to cancel');
    await page.locator('#settings-band').screenshot({ path: path.join(artefactDir, 'settings-learn-armed.png') });

    assert.equal(await sim.control('knob 20 2'), 'ok'); // DIST TYPE, CC 54
    await waitFor(async () => (await row.locator(`${field(94)} select`).inputValue()) === '39', GUARD_MS, 'ENC1 on CC54');
    assert.match(await text(page, '#assign-learn-status'), /^Assigned “.+” — confirm with Apply$/);
    assert.equal(await row.locator(`${field(142)} .cell-value`).textContent(), 'BITCRUSH');
    await page.locator('#settings-band').screenshot({ path: path.join(artefactDir, 'settings-learned.png') });

    await page.click('.assign-ov-close');
    await page.click('#settings-apply');
    await waitForPedal(sim, 94, 39);
    assert.deepEqual([await pedalParam(sim, 141), await pedalParam(sim, 142)], [0, 2]);
  });

  it('keeps every field of the UTIL cards inside its card, from the smallest window up', async () => {
    const { page } = pedal;
    // Content that spills out of its card is drawn over the next one.
    const spilled = () =>
      page.evaluate(() =>
        Array.from(document.querySelectorAll('#settings-row .card')).flatMap((card) => {
          const box = card.getBoundingClientRect();
          return Array.from(card.querySelectorAll('h3, .sfield, select, button'))
            .filter((el) => {
              const own = el.getBoundingClientRect();
              return own.width > 0 && (own.left < box.left - 0.5 || own.right > box.right + 0.5);
            })
            .map((el) => `${card.querySelector('h3').textContent}: ${el.textContent.trim()}`);
        }),
      );
    try {
      for (const width of [1140, 1280, 1600, 1760]) {
        await page.setViewportSize({ width, height: 1000 });
        assert.deepEqual(await spilled(), [], `at ${width} px`);
      }
      await page.setViewportSize({ width: 1600, height: 1000 });
      await page.locator('#settings-band').screenshot({ path: path.join(artefactDir, 'settings-1600.png') });
    } finally {
      await page.setViewportSize({ width: 1760, height: 1300 });
    }
  });
});
