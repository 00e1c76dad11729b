import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { editState } from '../../src/main/preset/editState';
import { isOwnEcho, liveLink, sendParam } from '../../src/main/editor/liveLink';
import { applyParamNotify } from '../../src/main/editor/paramReports';
import { flushPromises, logLines } from '../support';
import { ECHO_WINDOW_MS, soundModel } from '../../src/main/preset/soundModel';
import { HeldBridge, freshPage, image, stubLaterParts } from './linkFixture';

// The widgets and the mirror note their calls among the events.
const noted = vi.hoisted(() => ({ calls: [] as string[] }));
vi.mock('../../src/main/editor/knobWidget', async (original) => ({
  ...(await original<typeof import('../../src/main/editor/knobWidget')>()),
  setWidgetValue: (...args: unknown[]) => void noted.calls.push(`setWidgetValue(${args.join(',')})`),
}));
vi.mock('../../src/mirror/telemetryMonitors', () => ({
  drawAdsrShapes: (image: unknown) => void noted.calls.push(`drawAdsrShapes(${JSON.stringify(image)})`),
  resetModMonitors: () => {},
}));

const later = stubLaterParts();
noted.calls = later.calls;
let bridge: HeldBridge;

beforeEach(() => {
  freshPage();
  bridge = new HeldBridge().install();
  bridge.hold('param_set');
});
afterEach(() => {
  vi.useRealTimers();
  delete window.__VESPARO_BRIDGE__;
});

const sent = () => bridge.argsOf('param_set').map((a) => (a as { params: unknown }).params);

describe('isOwnEcho', () => {
  it.each([
    ['the value in flight', 40, false, 0, 40, true],
    ['the value in flight long after it was sent', 40, false, 5000, 40, true],
    ['the value answered 199 ms ago', 40, true, ECHO_WINDOW_MS - 1, 40, true],
    ['the value answered 200 ms ago', 40, true, ECHO_WINDOW_MS, 40, false],
    ['another value', 40, false, 10, 41, false],
  ])('%s', async (_, value, answered, age, reported, echo) => {
    vi.useFakeTimers();
    void sendParam(17, value);
    if (answered) {
      bridge.answer('param_set');
      await flushPromises();
    }
    vi.advanceTimersByTime(age);
    expect(isOwnEcho({ id: 17, value: reported })).toBe(echo);
  });

  it('knows every value still in flight, each echoed once, so an older echo never passes for the pedal’s own', async () => {
    vi.useFakeTimers();
    void sendParam(17, 95);
    void sendParam(17, 98); // waits behind 95
    bridge.answer('param_set');
    await flushPromises();
    bridge.answer('param_set');
    await flushPromises();
    expect(isOwnEcho({ id: 17, value: 95 })).toBe(true);
    expect(isOwnEcho({ id: 17, value: 98 })).toBe(true);
    expect(isOwnEcho({ id: 17, value: 98 })).toBe(false);
    expect(isOwnEcho({ id: 18, value: 95 })).toBe(false);
  });
});

describe('sendParam', () => {
  it('sends the first and the last value of a drag, one request at a time', async () => {
    editState.editBuffer = image(() => 0);
    const done = sendParam(21, 0);
    for (let v = 1; v <= 20; v++) void sendParam(21, v);
    bridge.answer('param_set');
    await flushPromises();
    bridge.answer('param_set');
    await done;
    expect(sent()).toEqual([[{ id: 21, value: 0 }], [{ id: 21, value: 20 }]]);
    expect(bridge.mostInFlight.get('param_set')).toBe(1);
    expect(editState.editBuffer[21]).toBe(20);
    expect(liveLink.paramSendBusy).toBe(false);
  });

  it('keeps the newest value of every parameter moved in turn, and sends them together', async () => {
    const done = sendParam(21, 1);
    for (let v = 2; v <= 6; v++) {
      void sendParam(21, v);
      void sendParam(22, 100 + v);
    }
    bridge.answer('param_set');
    await flushPromises();
    bridge.answer('param_set');
    await done;
    expect(sent()).toEqual([
      [{ id: 21, value: 1 }],
      [
        { id: 21, value: 6 },
        { id: 22, value: 106 },
      ],
    ]);
  });

  it('carries at most 19 pairs in one request; the rest follow in the next', async () => {
    const done = sendParam(0, 0);
    for (let id = 1; id <= 25; id++) void sendParam(id, id);
    for (let i = 0; i < 3; i++) {
      bridge.answer('param_set');
      await flushPromises();
    }
    await done;
    const requests = sent() as { id: number }[][];
    expect(requests.map((r) => r.length)).toEqual([1, 19, 6]);
    expect(requests.flat().map((p) => p.id)).toEqual(Array.from({ length: 26 }, (_, i) => i));
    expect(bridge.mostInFlight.get('param_set')).toBe(1);
  });

  it('says a failed request where the user sees it, marks the copy, and still sends what waits and what comes next', async () => {
    editState.editBuffer = image(() => 0);
    editState.editBuffer[30] = 77; // the knob wrote it before sending
    const first = sendParam(30, 77);
    void sendParam(31, 5);
    bridge.fail('param_set', 'no response to request 0x15 (SEQ 4) within 500ms');
    await flushPromises();
    bridge.answer('param_set');
    await first;
    expect(logLines()).toEqual(['param_set (cell) failed: no response to request 0x15 (SEQ 4) within 500ms']);
    expect(document.getElementById('page-notice-text')!.textContent).toBe(
      'Parameter change not confirmed by the pedal: no response to request 0x15 (SEQ 4) within 500ms',
    );
    expect(soundModel.trust).toBe('unconfirmed');
    expect(editState.editBuffer[31]).toBe(5);

    const next = sendParam(30, 78);
    bridge.answer('param_set');
    await next;
    expect(sent()).toEqual([[{ id: 30, value: 77 }], [{ id: 31, value: 5 }], [{ id: 30, value: 78 }]]);
  });

  it.each([
    ['in sample mode', 10, 20, true, []],
    ['an id beyond the global settings', 258, 1, false, ['param_set refused: id 258 value 1 is out of range']],
    ['a value that is no byte', 10, 256, false, ['param_set refused: id 10 value 256 is out of range']],
  ])('sends nothing %s', async (_, id, value, sample, log) => {
    editState.sampleMode = sample;
    await sendParam(id, value);
    expect(bridge.calls).toEqual([]);
    expect(logLines()).toEqual(log);
  });

  it('drops what waits when the pedal enters sample editing meanwhile', async () => {
    const done = sendParam(10, 1);
    void sendParam(11, 2);
    editState.sampleMode = true;
    bridge.answer('param_set');
    await done;
    expect(sent()).toEqual([[{ id: 10, value: 1 }]]);
    expect(liveLink.pendingParams.size).toBe(0);
  });
});

describe('applyParamNotify', () => {
  it('writes bytes and read global settings, and redraws the header', () => {
    editState.editBuffer = image(() => 0);
    editState.globalSettings = new Map([[256, 0]]);
    applyParamNotify([
      { id: 5, value: 9 },
      { id: 257, value: 3 },
    ]);
    expect(editState.editBuffer[5]).toBe(9);
    expect([...editState.globalSettings.entries()]).toEqual([
      [256, 0],
      [257, 3],
    ]);
    expect(later.calls).toEqual([
      'setWidgetValue(5,9,true)',
      'setWidgetValue(257,3,true)',
      'paramsReported([{"id":5,"value":9},{"id":257,"value":3}])',
      'editChanged({"wholeSound":false})',
    ]);
  });

  it('re-renders the whole page for a colour byte', () => {
    editState.editBuffer = image(() => 0);
    applyParamNotify([{ id: 221, value: 31 }]);
    expect(later.calls.slice(-2)).toEqual([
      'editChanged({"wholeSound":true})',
      `drawAdsrShapes(${JSON.stringify(editState.editBuffer)})`,
    ]);
    expect(later.calls).not.toContain('editChanged({"wholeSound":false})');
  });

  it('without a buffer or read settings, only the widgets change', () => {
    applyParamNotify([
      { id: 5, value: 9 },
      { id: 256, value: 1 },
    ]);
    expect(editState.editBuffer).toBeNull();
    expect(editState.globalSettings).toBeNull();
    expect(later.calls.filter((c) => c.startsWith('setWidgetValue'))).toEqual([
      'setWidgetValue(5,9,true)',
      'setWidgetValue(256,1,true)',
    ]);
  });

  it('in sample mode applies only the global settings', () => {
    editState.sampleMode = true;
    editState.editBuffer = image(() => 0);
    editState.globalSettings = new Map();
    applyParamNotify([
      { id: 5, value: 9 },
      { id: 256, value: 1 },
    ]);
    expect(editState.editBuffer[5]).toBe(0);
    expect(editState.globalSettings.get(256)).toBe(1);
  });

  it('leaves out what names no parameter, applies the rest, and the next change still goes out', async () => {
    editState.editBuffer = image(() => 0);
    const before = editState.editBuffer.slice();
    applyParamNotify([
      { id: 300, value: 1 },
      { id: 7, value: 256 },
      { id: -1, value: 0 },
      { id: 8, value: 1.5 },
      { id: 9, value: 4 },
    ]);
    expect(editState.editBuffer).toEqual(before.map((b, i) => (i === 9 ? 4 : b)));
    expect(logLines().reverse()).toEqual([
      'NOTIFY_PARAM ignored: id=300 value=1 is not a parameter value',
      'NOTIFY_PARAM ignored: id=7 value=256 is not a parameter value',
      'NOTIFY_PARAM ignored: id=-1 value=0 is not a parameter value',
      'NOTIFY_PARAM ignored: id=8 value=1.5 is not a parameter value',
    ]);
    void sendParam(7, 3);
    expect(sent()).toEqual([[{ id: 7, value: 3 }]]);
  });
});
