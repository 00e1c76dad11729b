// The pedal's reports of changed parameters on their whole road through the
// page: the connect flow's listener, the echo check and the link's apply.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { editState } from '../../src/main/preset/editState';
import { sendParam } from '../../src/main/editor/liveLink';
import { ECHO_WINDOW_MS } from '../../src/main/preset/soundModel';
import { onNotifyParam } from '../../src/main/pedal/hidListeners';
import { HeldBridge, freshPage, image, stubLaterParts } from './linkFixture';
import { flushPromises, logLines } from '../support';

stubLaterParts();
let bridge: HeldBridge;

beforeEach(() => {
  freshPage();
  bridge = new HeldBridge().install();
  bridge.answers.set('param_set', async () => null);
  editState.editBuffer = image(() => 0);
  editState.globalSettings = new Map([[256, 0]]);
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
  delete window.__VESPARO_BRIDGE__;
});

describe('a reported parameter change', () => {
  it.each([
    ['the echo of a value just sent is dropped', 40, 0, 40, 40, []],
    ['the same value 200 ms later is applied', 40, ECHO_WINDOW_MS, 40, 40, ['NOTIFY_PARAM  id=17→40']],
    ['another value within the window is applied', 40, 10, 41, 41, ['NOTIFY_PARAM  id=17→41']],
  ])('%s', async (_, value, age, reported, byte, log) => {
    await sendParam(17, value);
    await flushPromises();
    editState.editBuffer![17] = 0; // so an applied report shows
    vi.advanceTimersByTime(age);
    onNotifyParam([{ id: 17, value: reported }]);
    expect(editState.editBuffer![17]).toBe(log.length ? byte : 0);
    expect(logLines()).toEqual(log);
  });

  it('during sample editing only global settings apply', () => {
    editState.sampleMode = true;
    onNotifyParam([
      { id: 5, value: 9 },
      { id: 256, value: 1 },
    ]);
    expect(editState.editBuffer![5]).toBe(0);
    expect(editState.globalSettings!.get(256)).toBe(1);
    expect(logLines().reverse()).toEqual(['NOTIFY_PARAM (サンプル編集中 → 無視)  1 件', 'NOTIFY_PARAM  id=256→1']);
  });
});
