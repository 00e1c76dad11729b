// The developer event log in the real window: twenty lines, newest first, each
// under its time stamp, text kept as text, emptied by its Clear button.
//
// No part of the page that logs ordinary events is built yet, and the frame's
// own lines are failures of its start-up that a working program never shows;
// the lines are therefore written through the frame's own logEvent, bundled
// from the page's source, into the running page's log.
import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, it } from 'node:test';
import { bundleForPage, artefactDir, programForSuite } from '../support/index.mjs';

const EVENT_LOG_SOURCE = `export { logEvent, EVENT_LOG_LINES } from './main/eventLog';`;

const STAMP = /^\d\d:\d\d:\d\d\.\d{3}  /;

function readLog(page) {
  return page.evaluate(() => {
    const log = document.getElementById('event-log');
    const style = getComputedStyle(log);
    const padding = parseFloat(style.paddingTop) + parseFloat(style.paddingBottom);
    return {
      text: log.textContent,
      elements: log.childElementCount,
      renderedRows: Math.round((log.clientHeight - padding) / parseFloat(style.lineHeight)),
    };
  });
}

describe('the event log in the window', () => {
  const program = programForSuite();

  it('keeps the newest twenty lines on top and empties on Clear', async () => {
    const { page } = program.app;
    await page.evaluate(await bundleForPage('FrameLog', EVENT_LOG_SOURCE));
    assert.equal(await page.evaluate(() => window.FrameLog.EVENT_LOG_LINES), 20);
    assert.equal((await readLog(page)).text, '', 'the log starts empty');

    // The drawer is hidden at start-up; a developer opens it to read the log.
    await page.click('#nav-library');
    await page.evaluate(() => {
      const drawer = document.getElementById('log-drawer');
      drawer.hidden = false;
      drawer.open = true;
      drawer.scrollIntoView();
    });

    const texts = [
      ...Array.from({ length: 17 }, (_, i) => `line ${i + 1}`),
      'EDIT_BUFFER_READ OK (CRC \u2713)  name="<b>Lead</b>"  [接続]',
      'first row\nsecond row\nthird row',
      ...Array.from({ length: 5 }, (_, i) => `line ${i + 18}`),
    ];
    await page.evaluate((all) => all.forEach((text) => window.FrameLog.logEvent(text)), texts);

    const log = await readLog(page);
    const lines = log.text.split('\n');
    assert.equal(lines.length, 20);
    assert.equal(log.elements, 0, 'a log text became markup');
    assert.equal(log.renderedRows, 20);
    // Stamped lines carry the text after the stamp; a text's further rows stand bare.
    const shown = lines.map((line) => (STAMP.test(line) ? line.replace(STAMP, '') : `| ${line}`));
    assert.deepEqual(shown, [
      'line 22',
      'line 21',
      'line 20',
      'line 19',
      'line 18',
      'first row',
      '| second row',
      '| third row',
      'EDIT_BUFFER_READ OK (CRC \u2713)  name="<b>Lead</b>"  [接続]',
      'line 17',
      'line 16',
      'line 15',
      'line 14',
      'line 13',
      'line 12',
      'line 11',
      'line 10',
      'line 9',
      'line 8',
      'line 7',
    ]);
    await page.locator('#log-drawer').screenshot({ path: path.join(artefactDir, 'event-log.png') });

    // The button is wired by the page's own start-up.
    await page.click('#log-clear');
    assert.equal((await readLog(page)).text, '');
    await page.evaluate(() => window.FrameLog.logEvent('after clear'));
    // Each line ends in a break, so a log not yet full ends in an empty piece.
    assert.match((await readLog(page)).text, /^\d\d:\d\d:\d\d\.\d{3}  after clear\n$/);
  });
});
