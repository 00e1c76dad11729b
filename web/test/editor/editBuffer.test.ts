import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { readEditBuffer, resetSessionState } from '../../src/main/editor/editBuffer';
import { editState } from '../../src/main/preset/editState';
import { liveLink } from '../../src/main/editor/liveLink';
import { paramSending, soundModel } from '../../src/main/preset/soundModel';
import { withPresetName } from '../../src/main/preset/presetImage';
import { HeldBridge, freshPage, image, stubLaterParts } from './linkFixture';
import { el, flushPromises, logLines } from '../support';

// The mirror's monitors note their calls among the events.
const mirror = vi.hoisted(() => ({ calls: [] as string[] }));
vi.mock('../../src/mirror/telemetryMonitors', () => ({
  drawAdsrShapes: (image: unknown) => void mirror.calls.push(image === null ? 'drawAdsrShapes(null)' : 'drawAdsrShapes'),
  resetModMonitors: () => void mirror.calls.push('resetModMonitors'),
}));

const later = stubLaterParts();
mirror.calls = later.calls;
let bridge: HeldBridge;

beforeEach(() => {
  freshPage();
  bridge = new HeldBridge().install();
});
afterEach(() => {
  delete window.__VESPARO_BRIDGE__;
});

const PEDAL = withPresetName(image(), 'PEDAL SIDE');

function answerReads(img: number[] = PEDAL): void {
  bridge.answers.set('edit_buffer_read', async () => img.slice());
}

describe('readEditBuffer', () => {
  it.each([
    ['a rebase read', true, true, true],
    ['the first read of a connection, without the flag', false, false, true],
    ['a plain read over a baseline', false, true, false],
  ])('%s', async (_, rebase, hadBaseline, rebases) => {
    answerReads();
    const oldBase = image(() => 1);
    if (hadBaseline) editState.baselineImage = oldBase.slice();
    editState.pendingName = 'TYPED';
    editState.stagedChanges.set(30, 5);

    expect(await readEditBuffer('why', rebase)).toBe(true);

    expect(editState.editBuffer).toEqual(PEDAL);
    expect(editState.baselineImage).toEqual(rebases ? PEDAL : oldBase);
    expect(editState.baselineImage).not.toBe(editState.editBuffer);
    expect(editState.pendingName).toBe(rebases ? null : 'TYPED');
    expect(editState.stagedChanges.size).toBe(rebases ? 0 : 1);
    expect(later.calls).toEqual([
      ...(rebases ? ['resetModMonitors'] : []),
      `bufferRead({"rebased":${rebases}})`,
      'editChanged({"wholeSound":true})',
      'drawAdsrShapes',
    ]);
    expect(logLines()[0]).toBe('EDIT_BUFFER_READ OK (CRC \u2713)  name="PEDAL SIDE"  [why]');
  });

  it.each([
    [
      'the command fails',
      () => Promise.reject('EDIT_BUFFER_READ response too short: 12 < 259'),
      'EDIT_BUFFER_READ response too short: 12 < 259',
    ],
    ['the answer is short', async () => image().slice(0, 255), 'edit buffer answer is not 256 bytes'],
    [
      'the answer holds no bytes',
      async () => image((i) => (i === 3 ? 300 : 0)),
      'edit buffer answer holds a value that is not a byte',
    ],
  ])('changes nothing but the log when %s', async (_, answer, why) => {
    bridge.answers.set('edit_buffer_read', answer);
    const held = image(() => 9);
    editState.editBuffer = held;
    editState.baselineImage = held.slice();
    editState.pendingName = 'KEEP';

    expect(await readEditBuffer('initial sync', true)).toBe(false);

    expect(editState.editBuffer).toBe(held);
    expect(editState.editBuffer).toEqual(image(() => 9));
    expect(editState.pendingName).toBe('KEEP');
    expect(later.calls).toEqual([]);
    expect(logLines()).toEqual([`edit_buffer_read failed [initial sync]: ${why}`]);
  });

  it('takes the reply that arrives last, over a byte a knob changed meanwhile', async () => {
    bridge.hold('edit_buffer_read');
    const first = readEditBuffer('one');
    const second = readEditBuffer('two');
    await flushPromises();
    bridge.answer(
      'edit_buffer_read',
      image(() => 2),
    );
    await first;
    editState.editBuffer![5] = 99;
    bridge.answer(
      'edit_buffer_read',
      image(() => 3),
    );
    await second;
    expect(editState.editBuffer).toEqual(image(() => 3));
  });
});

describe('resetSessionState', () => {
  it('forgets the connection, in order, and keeps what outlives it', async () => {
    editState.editBuffer = image();
    editState.baselineImage = image();
    editState.editingSlot = 7;
    editState.loadedLibraryFile = 'bass.vps';
    editState.pendingName = 'X';
    editState.appWroteBuffer = true;
    editState.seenEngaged = true;
    editState.lastPresetChangeAt = 1234;
    editState.globalSettings = new Map([[256, 1]]);
    editState.stagedChanges.set(256, 2);
    paramSending(4, 1);
    liveLink.pendingParams.set(4, 2);
    el('confirm-modal').hidden = false;

    resetSessionState();

    expect(editState).toMatchObject({
      editBuffer: null,
      baselineImage: null,
      editingSlot: null,
      loadedLibraryFile: null,
      pendingName: null,
      appWroteBuffer: false,
      seenEngaged: false,
      globalSettings: null,
      lastPresetChangeAt: 1234,
    });
    expect(editState.stagedChanges.size).toBe(0);
    expect(soundModel.sent.get(4)).toEqual([{ value: 1, endedAt: null }]);
    expect(liveLink.pendingParams.get(4)).toBe(2);
    expect(el('confirm-modal').hidden).toBe(true);
    expect(later.calls).toEqual(['connectionEnded', 'editChanged({"wholeSound":true})', 'drawAdsrShapes(null)']);
  });
});
