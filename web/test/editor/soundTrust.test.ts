// Whether the page's copy of the pedal's sound can be trusted, on every road
// that writes or saves it: what makes it untrusted, what the roads do then, and
// the read that makes it trusted again.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PedalBridge, connectBanks, imageOf, step, type Banks } from '../banks/bankFixture';
import { button } from '../support';

let bridge: PedalBridge;
let banks: Banks;

const ON_SCREEN = imageOf(3);
const UNANSWERED = 'no response to request 0x15 (SEQ 4) within 500ms';

beforeEach(async () => {
  vi.useFakeTimers();
  bridge = new PedalBridge();
  bridge.buffer = ON_SCREEN.slice();
  banks = await connectBanks(bridge);
  banks.editState.editingSlot = 3;
});
afterEach(() => {
  vi.useRealTimers();
  delete window.__VESPARO_BRIDGE__;
});

const notice = () =>
  document.getElementById('page-notice')!.hidden ? null : document.getElementById('page-notice-text')!.textContent;
const writes = () => bridge.commands().filter((c) => /^(edit_buffer_write|preset_write|library_save|library_overwrite)$/.test(c));

/** What makes the copy untrusted; the pedal's sound cannot be read meanwhile. */
const UNTRUSTING: Array<[string, () => Promise<void>, RegExp]> = [
  [
    'the pedal changed preset',
    async () => {
      bridge.buffer = imageOf(9);
      bridge.emit('hid://preset-change', { slot: 9, cause: 0 });
    },
    /^the pedal changed preset and its sound has not been read since/,
  ],
  [
    'the pedal left sample editing',
    async () => {
      banks.status.applyStatusByte(0x88);
      banks.status.applyStatusByte(0x80);
    },
    /^the pedal changed preset and its sound has not been read since/,
  ],
  [
    'a knob’s value went unanswered',
    async () => {
      bridge.failing.set('param_set', UNANSWERED);
      const { sendParam } = await import('../../src/main/editor/liveLink');
      banks.editState.editBuffer![30] = 77;
      await sendParam(30, 77);
    },
    /^the pedal did not confirm the last change and its sound has not been read since/,
  ],
];

/** Every road that writes a whole image or saves the sound. */
const ROADS: Array<[string, () => Promise<unknown>, string]> = [
  [
    'a quick field',
    async () => {
      const quick = await import('../../src/main/settings/quickWrite');
      quick.queueQuick([[220, 5]]);
      await quick.flushQuick();
    },
    'Quick change',
  ],
  [
    'UTIL Apply',
    async () => {
      const staging = await import('../../src/main/settings/settingsStaging');
      banks.editState.stagedChanges.set(40, 9);
      await staging.applyStaged();
    },
    'Apply',
  ],
  [
    'undo',
    async () => {
      const run = await import('../../src/main/history/undoRun');
      await run.queueUndo('undo');
    },
    'Undo',
  ],
  [
    'library load',
    async () => {
      const list = await import('../../src/main/manager/libraryList');
      await list.loadLibraryEntry({ file_name: 'A.vps', path: '/library/A.vps', vps: imageOf(50), modified_ms: 0 });
    },
    'Load \u201cA.vps\u201d',
  ],
  ['Set Default', async () => (await import('../../src/main/history/headerSave')).setDefaultSound(), 'Set Default'],
  ['a slot save', async () => (await import('../../src/main/history/headerSave')).overwriteSlot(40), 'Save to slot 40'],
  ['a library save', async () => (await import('../../src/main/history/librarySave')).saveToLibrary(), 'Save to the library'],
  [
    'a library overwrite',
    async () => (await import('../../src/main/history/librarySave')).overwriteLibraryFile('A.vps'),
    'Overwrite \u201cA.vps\u201d',
  ],
];

describe('an untrusted copy', () => {
  const cases = UNTRUSTING.flatMap(([cause, untrust, reason]) =>
    ROADS.map(([road, act, action]) => [cause, road, untrust, act, action, reason] as const),
  );

  it.each(cases)('after %s, %s writes and saves nothing and says why', async (_c, _r, untrust, act, action, reason) => {
    // An undo step from before, so that undo has something to write.
    const { recordBufferEdit } = await import('../../src/main/history/undoHistory');
    recordBufferEdit('apply', imageOf(2), ON_SCREEN);
    bridge.failing.set('edit_buffer_read', 'timeout waiting for reply');
    await untrust();
    await step(5000);
    const pedalHeld = bridge.buffer.slice();
    bridge.calls.length = 0;
    await act();
    await step();
    expect(writes()).toEqual([]);
    expect(bridge.buffer).toEqual(pedalHeld);
    expect(notice()!.startsWith(`${action} failed: `)).toBe(true);
    expect(notice()!.slice(`${action} failed: `.length)).toMatch(reason);
    expect(button('hdr-saveas').disabled).toBe(true);
    // The refusal read the pedal again, so the next try works.
    expect(bridge.commands()).toContain('edit_buffer_read');
  });
});

describe('a write whose answer never came', () => {
  const FAILURES: Array<[string, string, () => Promise<void>]> = [
    [
      'a knob’s value',
      'param_set',
      async () => {
        const { sendParam } = await import('../../src/main/editor/liveLink');
        banks.editState.editBuffer![30] = 77;
        await sendParam(30, 77);
      },
    ],
    [
      'a quick field’s image',
      'edit_buffer_write',
      async () => {
        const quick = await import('../../src/main/settings/quickWrite');
        quick.queueQuick([[30, 77]]);
        await quick.flushQuick();
      },
    ],
  ];

  it.each(FAILURES)(
    '%s marks the copy not confirmed, says so, and re-reads as the connect does until it shows the pedal’s sound',
    async (_, command, act) => {
      const baseline = banks.editState.baselineImage!.slice();
      bridge.failing.set(command, UNANSWERED);
      let failedReads = 1;
      bridge.failing.set('edit_buffer_read', () => (failedReads-- > 0 ? 'timeout waiting for reply' : null));
      await act();
      await step();
      expect(banks.sound.soundModel.trust).toBe('unconfirmed');
      expect(notice()).toMatch(/ not confirmed by the pedal: no response to request 0x15/);
      expect(document.getElementById('unread-note')!.textContent).toMatch(/^The pedal did not confirm a change/);
      await step(400);
      expect(bridge.commands().filter((c) => c === 'edit_buffer_read')).toHaveLength(2);
      expect(banks.editState.editBuffer![30]).toBe(ON_SCREEN[30]);
      expect(banks.sound.soundModel.trust).toBe('in-step');
      // The pedal kept its preset: its stored sound stays the clean baseline.
      expect(banks.editState.baselineImage).toEqual(baseline);
    },
  );

  it('a read already under way when the answer was lost does not make the copy trusted', async () => {
    bridge.holding.add('edit_buffer_read');
    const earlier = banks.editBuffer.readEditBuffer('undo');
    await step();
    bridge.failing.set('param_set', UNANSWERED);
    const { sendParam } = await import('../../src/main/editor/liveLink');
    banks.editState.editBuffer![30] = 77;
    await sendParam(30, 77);
    await step();
    bridge.release('edit_buffer_read');
    expect(await earlier).toBe(false);
    expect(banks.editState.editBuffer![30]).toBe(77);
    expect(banks.sound.soundModel.trust).toBe('unconfirmed');
    bridge.release('edit_buffer_read'); // the re-read the lost answer asked for
    await step();
    expect(banks.editState.editBuffer![30]).toBe(ON_SCREEN[30]);
    expect(banks.sound.soundModel.trust).toBe('in-step');
  });
});

describe('leaving sample editing', () => {
  it('with no preset change from the pedal, re-reads as the connect does until the sound is read', async () => {
    banks.editState.lastPresetChangeAt = -10_000;
    bridge.buffer = imageOf(9); // what the pedal holds after its sample screen
    let failedReads = 1;
    bridge.failing.set('edit_buffer_read', () => (failedReads-- > 0 ? 'timeout waiting for reply' : null));
    banks.status.applyStatusByte(0x88);
    banks.status.applyStatusByte(0x80);
    await step(600);
    expect(banks.sound.soundModel.trust).toBe('unread');
    await step(400);
    expect(banks.editState.editBuffer).toEqual(imageOf(9));
    // Clean against what slot 3 stores, which is not what the pedal now holds.
    expect(banks.editState.baselineImage).toEqual(imageOf(3));
    expect(banks.isDirty()).toBe(true);
    expect(banks.sound.soundModel.trust).toBe('in-step');
  });
});
