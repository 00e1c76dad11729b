// What the suites read from the running page and do to it by element id.
import { START_TIMEOUT_MS, waitFor } from './program.mjs';

export const textOf = (page, id) => page.evaluate((id) => document.getElementById(id).textContent, id);
export const hiddenOf = (page, id) => page.evaluate((id) => document.getElementById(id).hidden, id);

// A click through the element itself: it reaches elements in hidden drawers too.
export const click = (page, id) => page.evaluate((id) => document.getElementById(id).click(), id);

export const logText = (page) => textOf(page, 'event-log');

/** The page's copy of the pedal's edit buffer, or null before the first read. */
export const pageBuffer = (page) => page.evaluate(() => window.__VESPARO_EDITOR__.editState.editBuffer?.slice() ?? null);

/** A parameter's cell on the EDIT page. */
export const cell = (page, id) => page.locator(`#editor .cell[data-id="${id}"]`);

/**
 * The text a user sees in an element: null when it or a parent is hidden, it has
 * no box, or it sits in a developer drawer.
 */
export function visibleText(page, id) {
  return page.evaluate((id) => {
    const node = document.getElementById(id);
    if (!node || node.closest('[hidden], #legacy, #log-drawer, #event-log')) return null;
    const box = node.getBoundingClientRect();
    if (box.width === 0 || box.height === 0 || getComputedStyle(node).visibility === 'hidden') return null;
    return node.innerText;
  }, id);
}

export async function waitForText(page, id, pattern, timeoutMs = START_TIMEOUT_MS) {
  await waitFor(async () => pattern.test(await textOf(page, id)), timeoutMs, `#${id} to read ${pattern}`);
}

/** Waits for the connection state's text; a failure tells what the page shows and logged instead. */
export async function waitForConnState(page, text, timeoutMs = START_TIMEOUT_MS) {
  try {
    await waitFor(async () => (await textOf(page, 'conn-state')) === text, timeoutMs, `state "${text}"`);
  } catch (error) {
    const shown = await textOf(page, 'conn-state');
    const log = await logText(page);
    throw new Error(`${error.message}; the page shows "${shown}", its log:\n${log}`);
  }
}

/** Turns a knob by mouse-wheel notches, as a user does (up is positive). */
export async function wheelKnob(page, id, notches) {
  const box = await cell(page, id).locator('canvas.knob').boundingBox();
  if (!box) throw new Error(`knob ${id} is not on screen`);
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.wheel(0, -36 * notches);
}

/** Save As from the header into the slot on row `slot` of its list. */
export async function saveAsIntoSlot(page, slot, timeoutMs = START_TIMEOUT_MS) {
  await page.click('#hdr-saveas');
  await waitFor(
    () => page.evaluate(() => document.getElementById('saveas-status').textContent === 'Click a row to select'),
    timeoutMs,
    'the slot list',
  );
  await page.locator('#saveas-list tr').nth(slot).click();
  await page.click('#saveas-write');
}
