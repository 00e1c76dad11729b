// The page's copy of the pedal's edit buffer and the live parameter link, in the
// real window against the simulated pedal. What reached the pedal is read from
// the simulator's control socket, never back through the page.
import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, it } from 'node:test';
import { artefactDir, waitFor, pedalProgramForSuite, logText, pageBuffer, pedalImage, pedalParam } from '../support/index.mjs';

// Generous guards, never measures.
const GUARD_MS = 20_000;

async function waitForPageByte(page, id, value) {
  await waitFor(async () => (await pageBuffer(page))?.[id] === value, GUARD_MS, `page byte ${id} = ${value}`);
}

describe('the edit buffer and the live link', () => {
  const pedal = pedalProgramForSuite({ ready: 'sound read' });

  it('holds the pedal’s edit buffer byte for byte after connecting', async () => {
    const { page, sim } = pedal;
    assert.deepEqual(await pageBuffer(page), await pedalImage(sim, 'edit-buffer'));
    const baseline = await page.evaluate(() => window.__VESPARO_EDITOR__.editState.baselineImage);
    assert.deepEqual(baseline, await pageBuffer(page));
    assert.match(await logText(page), /EDIT_BUFFER_READ OK \(CRC ✓\) {2}name="Preset 000" {2}\[initial sync\]/);
    await page.screenshot({ path: path.join(artefactDir, 'edit-buffer-connected.png') });
  });

  it('takes a knob turned on the pedal into its buffer', async () => {
    const { page, sim } = pedal;
    assert.equal(await sim.control('knob 21 77'), 'ok');
    await waitForPageByte(page, 21, 77);
    assert.deepEqual(await pageBuffer(page), await pedalImage(sim, 'edit-buffer'));
  });

  it('puts the last value of two parameters moved in turn into the pedal', async () => {
    const { page, sim } = pedal;
    await page.evaluate(async () => {
      const { sendParam } = window.__VESPARO_EDITOR__;
      const sends = [];
      for (let v = 0; v <= 60; v++) {
        sends.push(sendParam(22, v));
        sends.push(sendParam(23, 100 - v));
      }
      await Promise.all(sends);
    });
    assert.equal(await pedalParam(sim, 22), 60);
    assert.equal(await pedalParam(sim, 23), 40);
    const buffer = await pageBuffer(page);
    assert.deepEqual([buffer[22], buffer[23]], [60, 40]);
  });

  it('reads the buffer again when the pedal changes preset by itself', async () => {
    const { page, sim } = pedal;
    assert.equal(await sim.control('select 3'), 'ok');
    const slot = await pedalImage(sim, 'slot 3');
    await waitFor(
      async () => (await pageBuffer(page))?.[180] === slot[180] && (await logText(page)).includes('[0xC1 resync]'),
      GUARD_MS,
      'the resync',
    );
    assert.deepEqual(await pageBuffer(page), slot);
    assert.deepEqual(await pageBuffer(page), await pedalImage(sim, 'edit-buffer'));
    assert.match(await logText(page), /name="Preset 003" {2}\[0xC1 resync\]/);
  });

  it('writes whole images one after another, each read back before the next', async () => {
    const { page, sim } = pedal;
    const outcomes = await page.evaluate(async () => {
      const { editState, enqueueImageWrite } = window.__VESPARO_EDITOR__;
      const withName = (text) => editState.editBuffer.map((b, i) => (i >= 180 && i < 220 ? text.charCodeAt(i - 180) || 0 : b));
      const first = enqueueImageWrite({ image: withName('FIRST'), reason: 'first write' });
      // Built only at its turn, from the buffer as the first write's re-read left it.
      const second = enqueueImageWrite({
        image: () => editState.editBuffer.map((b, i) => (i === 25 ? 101 : b)),
        reason: 'second write',
      });
      return (await Promise.all([first, second])).map((o) => [o.kind, o.readBack]);
    });
    assert.deepEqual(outcomes, [
      ['written', true],
      ['written', true],
    ]);
    const held = await pedalImage(sim, 'edit-buffer');
    assert.equal(Buffer.from(held.slice(180, 185)).toString('latin1'), 'FIRST');
    assert.equal(held[25], 101);
    assert.deepEqual(await pageBuffer(page), held);
    const log = await logText(page);
    assert.ok(log.indexOf('[second write]') < log.indexOf('[first write]'), 'the second re-read is the newer line');
  });

  it('keeps a consistent buffer through bad reports and refused sends, and the next change still goes out', async () => {
    const { page, sim } = pedal;
    // One report naming parameter 300 and then parameter 21 = 9; only the page hears it.
    assert.equal(await sim.control('send-message 0xC0 0 022c0105150009'), 'ok');
    await waitForPageByte(page, 21, 9);
    assert.match(await logText(page), /NOTIFY_PARAM ignored: id=300 value=5 is not a parameter value/);

    for (const fault of ['status PARAM_SET 1', 'silent PARAM_SET']) {
      assert.equal(await sim.control(fault), 'ok');
      await page.evaluate(() => window.__VESPARO_EDITOR__.sendParam(24, 11));
      assert.match(await logText(page), /param_set \(cell\) failed: /);
      assert.equal(await sim.control('clear'), 'ok');
      await page.evaluate(() => window.__VESPARO_EDITOR__.sendParam(24, 12));
      assert.equal(await pedalParam(sim, 24), 12);
    }
    // A refused send left the copy unconfirmed, so the page read the pedal's sound again: byte 21 is the pedal's own.
    await waitFor(
      async () => JSON.stringify(await pageBuffer(page)) === JSON.stringify(await pedalImage(sim, 'edit-buffer')),
      GUARD_MS,
      'the page to hold the pedal’s sound',
    );
  });
});
