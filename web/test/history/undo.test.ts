import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { bufferMeta, editState } from '../../src/main/preset/editState';
import { liveLink, sendParam } from '../../src/main/editor/liveLink';
import {
  QUICK_MERGE_MS,
  UNDO_DEPTH,
  UNDO_MERGE_MS,
  clearUndoHistory,
  recordBufferEdit,
  recordNameEdit,
  recordParamEdit,
  undoHistory,
} from '../../src/main/history/undoHistory';
import { onUndoKey } from '../../src/main/history/undoKeys';
import { pendingUndoRequests, queueUndo } from '../../src/main/history/undoRun';
import { on } from '../../src/main/events';
import { onDomReady } from '../../src/main/startup';
import { onPresetChange } from '../../src/main/pedal/hidListeners';
import { HeldBridge, freshPage, image } from '../editor/linkFixture';
import { el, logLines, nextTask } from '../support';

// The knobs note the values an undo moves them to.
const widgets = vi.hoisted(() => [] as string[]);
vi.mock('../../src/main/editor/knobWidget', async (original) => ({
  ...(await original<typeof import('../../src/main/editor/knobWidget')>()),
  setWidgetValue: (id: number, value: number) => void widgets.push(`${id}=${value}`),
}));

let clock = 0;
let bridge: HeldBridge;
let removers: Array<() => void> = [];

beforeEach(() => {
  freshPage();
  clearUndoHistory();
  clock = 10_000;
  vi.spyOn(performance, 'now').mockImplementation(() => clock);
  widgets.length = 0;
  bridge = new HeldBridge().install();
  bridge.hold('param_set');
  bridge.hold('edit_buffer_write');
  bridge.hold('edit_buffer_read');
});
afterEach(async () => {
  for (const remove of removers) remove();
  removers = [];
  vi.restoreAllMocks();
  delete window.__VESPARO_BRIDGE__;
});

const stack = () =>
  undoHistory.undoStack.map((e) =>
    e.kind === 'param' ? `${e.id}:${e.before}→${e.after}` : e.kind === 'name' ? `name:${e.before}→${e.after}` : `${e.label}`,
  );

describe('recording', () => {
  type Step = [number, number, number, number]; // ms since the last step, id, before, after
  it.each<[string, Step[], string[]]>([
    [
      'a drag with steps under 800 ms is one step',
      [
        [0, 5, 10, 20],
        [300, 5, 20, 30],
        [799, 5, 30, 40],
      ],
      ['5:10→40'],
    ],
    [
      'a drag back to its start leaves none',
      [
        [0, 5, 10, 30],
        [500, 5, 30, 10],
      ],
      [],
    ],
    [
      'a pause of 800 ms splits it',
      [
        [0, 5, 10, 30],
        [UNDO_MERGE_MS, 5, 30, 10],
      ],
      ['5:10→30', '5:30→10'],
    ],
    [
      'A, B, A again are three',
      [
        [0, 5, 1, 2],
        [100, 6, 1, 2],
        [100, 5, 2, 3],
      ],
      ['5:1→2', '6:1→2', '5:2→3'],
    ],
    ['a move to the same value is none', [[0, 5, 7, 7]], []],
  ])('%s', (_, steps, expected) => {
    for (const [wait, id, before, after] of steps) {
      clock += wait;
      recordParamEdit(id, before, after);
    }
    expect(stack()).toEqual(expected);
  });

  it('merges keystrokes of the name the same way, from no pending name', () => {
    recordNameEdit(null, 'A');
    clock += 200;
    recordNameEdit('A', 'AB');
    clock += UNDO_MERGE_MS;
    recordNameEdit('AB', 'ABC');
    expect(stack()).toEqual(['name:null→AB', 'name:AB→ABC']);
  });

  it('keeps the newest 100 steps, and any new step empties the redo stack', () => {
    for (let i = 0; i <= UNDO_DEPTH; i++) recordParamEdit(i % 200, 0, 1 + (i % 2));
    expect(undoHistory.undoStack).toHaveLength(UNDO_DEPTH);
    expect(stack()[0]).toBe('1:0→2');
    undoHistory.redoStack.push({ kind: 'name', before: null, after: 'X', at: 0 });
    recordNameEdit(null, 'Y');
    expect(undoHistory.redoStack).toEqual([]);
  });

  it('records a whole image as the bytes it changed, and nothing when only the base moved', () => {
    const old = image(() => 0);
    const next = old.map((b, i) => (i === 9 || i === 200 ? 5 : b));
    recordBufferEdit('apply', old, next);
    expect(undoHistory.undoStack[0]).toMatchObject({
      label: 'apply',
      diff: [
        { id: 9, before: 0, after: 5 },
        { id: 200, before: 0, after: 5 },
      ],
    });
    recordBufferEdit('load', old, old, { ...bufferMeta(), base: image(() => 3) });
    expect(stack()).toEqual(['apply']);
  });

  it('merges quick writes of the same bytes within 2 s, even back to where they started', () => {
    const a = image(() => 0);
    const b = a.map((v, i) => (i === 220 ? 1 : v));
    const c = a.map((v, i) => (i === 220 ? 2 : v));
    const d = a.map((v, i) => (i === 221 ? 2 : v));
    recordBufferEdit('quick', a, b);
    clock += QUICK_MERGE_MS - 1;
    recordBufferEdit('quick', b, a);
    expect(undoHistory.undoStack).toMatchObject([{ diff: [{ id: 220, before: 0, after: 0 }] }]);
    recordBufferEdit('quick', a, d); // other bytes: a step of its own
    clock += QUICK_MERGE_MS;
    recordBufferEdit(
      'quick',
      d,
      d.map((v, i) => (i === 221 ? 3 : v)),
    ); // too late to merge
    recordBufferEdit('apply', a, c);
    expect(stack()).toEqual(['quick', 'quick', 'quick', 'apply']);
  });
});

describe('undo and redo', () => {
  function connected(): void {
    editState.editBuffer = image(() => 10);
    editState.baselineImage = image(() => 10);
  }

  /** A knob moved the way the knob widgets move one: recorded, then written. */
  function turn(id: number, value: number): void {
    recordParamEdit(id, editState.editBuffer![id]!, value);
    editState.editBuffer![id] = value;
    clock += 1000;
  }

  async function settleAll(): Promise<void> {
    for (let i = 0; i < 5; i++) await nextTask();
  }

  it('sends each undone value through the live link, so two quick undos both reach the pedal', async () => {
    connected();
    turn(3, 20);
    turn(4, 30);
    void sendParam(5, 99); // a knob's send still out
    void queueUndo('undo');
    void queueUndo('undo');
    await settleAll();
    // Both undone values wait beside each other, neither replaces the other.
    expect(liveLink.pendingParams).toEqual(
      new Map([
        [4, 10],
        [3, 10],
      ]),
    );
    expect([editState.editBuffer![3], editState.editBuffer![4]]).toEqual([10, 10]);
    expect(widgets).toEqual(['4=10', '3=10']);
    expect(logLines().slice(0, 2)).toEqual(['UNDO: id 3 \u2192 10', 'UNDO: id 4 \u2192 10']);
    bridge.answer('param_set');
    await settleAll();
    expect(bridge.argsOf('param_set')[1]).toEqual({
      params: [
        { id: 4, value: 10 },
        { id: 3, value: 10 },
      ],
    });
    bridge.answer('param_set');
    await settleAll();
    expect(undoHistory.redoStack.map((e) => e.kind === 'param' && e.id)).toEqual([4, 3]);
    expect(undoHistory.applyingUndo).toBe(false);

    // With the link idle, a redo waits for its own send.
    const redone = queueUndo('redo');
    await settleAll();
    expect(bridge.argsOf('param_set')[2]).toEqual({ params: [{ id: 3, value: 20 }] });
    expect(undoHistory.applyingUndo).toBe(true);
    bridge.answer('param_set');
    await redone;
    expect(stack()).toEqual(['3:10→20']);
    expect(undoHistory.applyingUndo).toBe(false);
  });

  it('skips a step the pedal changed meanwhile, and the step still changes stacks both ways', async () => {
    connected();
    turn(3, 20);
    editState.editBuffer![3] = 77; // the pedal's own knob
    await queueUndo('undo');
    expect(logLines()[0]).toBe('UNDO: id 3 は本体側で変更済みのためスキップ');
    expect(undoHistory.redoStack).toHaveLength(1);
    await queueUndo('redo');
    expect(logLines()[0]).toBe('REDO: id 3 は本体側で変更済みのためスキップ');
    expect(stack()).toEqual(['3:10→20']);
    expect(bridge.calls).toEqual([]);
    expect(editState.editBuffer![3]).toBe(77);
  });

  it('writes back only the bytes of a whole-image step still at their values, then reads and flashes', async () => {
    connected();
    const before = editState.editBuffer!.slice();
    const after = before.map((b, i) => (i < 5 ? 50 + i : b));
    editState.editBuffer = after.slice();
    recordBufferEdit('apply', before, after);
    editState.editBuffer[1] = 0;
    editState.editBuffer[3] = 0; // two of the five changed on the pedal since
    const undone = queueUndo('undo');
    await settleAll();
    const written = (bridge.argsOf('edit_buffer_write')[0] as { vps: number[] }).vps;
    expect(written.slice(0, 5)).toEqual([10, 0, 10, 0, 10]);
    bridge.answer('edit_buffer_write');
    await settleAll();
    bridge.answer('edit_buffer_read', written);
    await undone;
    expect(logLines()[0]).toBe('UNDO: apply (3/5 bytes)');
    expect(logLines()[1]).toMatch(/^EDIT_BUFFER_READ OK .*\[undo\]$/);
    expect(el('app-header').classList.contains('flash')).toBe(true);
    expect(editState.appWroteBuffer).toBe(true);
  });

  it('undoes a library load back to the file, name and baseline (and whether it was unverified) before it', async () => {
    connected();
    const oldBase = editState.baselineImage!.slice();
    editState.loadedLibraryFile = 'old.vps';
    editState.pendingName = 'TYPED';
    editState.baselineUnverified = true; // its slot could not be read: unsaved
    const metaBefore = bufferMeta();
    const loaded = image(() => 40);
    editState.editBuffer = loaded.slice();
    editState.baselineImage = loaded.slice();
    editState.baselineUnverified = false;
    editState.loadedLibraryFile = 'new.vps';
    editState.pendingName = null;
    recordBufferEdit(
      'load',
      image(() => 10),
      loaded,
      metaBefore,
    );
    const undone = queueUndo('undo');
    await settleAll();
    bridge.answer('edit_buffer_write');
    await settleAll();
    expect(editState).toMatchObject({
      loadedLibraryFile: 'old.vps',
      pendingName: 'TYPED',
      baselineImage: oldBase,
      baselineUnverified: true,
    });
    bridge.answer(
      'edit_buffer_read',
      image(() => 10),
    );
    await undone;
    expect(logLines()[0]).toBe(`UNDO: load (256/256 bytes)`);
  });

  it('puts a step whose write the pedal refused back, to be tried again', async () => {
    connected();
    recordBufferEdit(
      'apply',
      image(() => 10),
      image(() => 11),
    );
    editState.editBuffer = image(() => 11);
    const undone = queueUndo('undo');
    await settleAll();
    bridge.fail('edit_buffer_write', 'EDIT_BUFFER_WRITE status 3');
    await undone;
    expect(logLines()[0]).toBe('UNDO failed: EDIT_BUFFER_WRITE status 3');
    expect(stack()).toEqual(['apply']);
    expect(undoHistory.redoStack).toEqual([]);
  });

  it('drops a step whose history was cleared while it ran', async () => {
    connected();
    recordBufferEdit(
      'apply',
      image(() => 10),
      image(() => 11),
    );
    editState.editBuffer = image(() => 11);
    const undone = queueUndo('undo');
    await settleAll();
    // The pedal changes preset meanwhile, and the page reads the new sound on its own road.
    onPresetChange({ slot: 9, cause: 0 });
    bridge.answer(
      'edit_buffer_read',
      image(() => 50),
    );
    await settleAll();
    bridge.answer('edit_buffer_write');
    await settleAll();
    bridge.answer(
      'edit_buffer_read',
      image(() => 10),
    );
    await undone;
    expect([undoHistory.undoStack, undoHistory.redoStack]).toEqual([[], []]);
  });

  it.each([
    ['without a buffer', () => (editState.editBuffer = null)],
    ['in sample mode', () => (editState.sampleMode = true)],
    ['during an audition', () => (editState.auditioning = true)],
  ])('does nothing and logs nothing %s', async (_, arrange) => {
    connected();
    turn(3, 20);
    arrange();
    await queueUndo('undo');
    expect([stack(), logLines(), bridge.calls]).toEqual([['3:10→20'], [], []]);
  });

  it('says so when there is nothing to undo or redo, and applies a name step without the pedal', async () => {
    connected();
    await queueUndo('redo');
    expect(logLines()[0]).toBe('REDO: 履歴なし');
    recordNameEdit(null, 'NEW');
    editState.pendingName = 'NEW';
    await queueUndo('undo');
    expect([editState.pendingName, logLines()[0], bridge.calls]).toEqual([null, 'UNDO: name', []]);
  });

  it('writes waiting quick-field changes first, so the undo takes back that write', async () => {
    connected();
    const order: string[] = [];
    removers.push(
      on('flushRequested', async () => {
        order.push('flush');
        recordBufferEdit(
          'quick',
          image(() => 10),
          image((i) => (i === 220 ? 1 : 10)),
        );
      }),
    );
    editState.editBuffer![220] = 1;
    const undone = queueUndo('undo');
    await settleAll();
    expect(order).toEqual(['flush']);
    expect((bridge.argsOf('edit_buffer_write')[0] as { vps: number[] }).vps[220]).toBe(10);
    bridge.answer('edit_buffer_write');
    await settleAll();
    bridge.answer(
      'edit_buffer_read',
      image(() => 10),
    );
    await undone;
    expect(logLines()[0]).toBe('UNDO: quick (1/1 bytes)');
  });

  it('keeps at most four requests outstanding and drops the rest without a trace', async () => {
    connected();
    for (let id = 0; id < 6; id++) {
      recordBufferEdit(
        'apply',
        image(() => 10),
        image((i) => (i === id ? 11 : 10)),
      );
    }
    editState.editBuffer = image((i) => (i < 6 ? 11 : 10));
    const requests = Array.from({ length: 6 }, () => queueUndo('undo'));
    expect(pendingUndoRequests()).toBe(4);
    for (let i = 0; i < 4; i++) {
      await settleAll();
      bridge.answer('edit_buffer_write');
      await settleAll();
      bridge.answer('edit_buffer_read', editState.editBuffer!.slice());
    }
    await Promise.all(requests);
    expect(bridge.argsOf('edit_buffer_write')).toHaveLength(4);
    expect(undoHistory.undoStack).toHaveLength(2);
    expect(pendingUndoRequests()).toBe(0);
    expect(logLines().filter((l) => l.startsWith('UNDO:'))).toHaveLength(4);
  });
});

describe('the undo keys', () => {
  function press(target: HTMLElement, key: string, mods: Partial<KeyboardEventInit> = {}): KeyboardEvent {
    const e = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...mods });
    target.addEventListener('keydown', onUndoKey, { once: true });
    target.dispatchEvent(e);
    return e;
  }

  beforeEach(() => {
    editState.editBuffer = image(() => 10);
    recordNameEdit(null, 'A');
    undoHistory.redoStack.push({ kind: 'name', before: null, after: 'B', at: 0 });
  });

  it.each<[string, string, Partial<KeyboardEventInit>, string | null]>([
    ['Ctrl+Z undoes', 'z', { ctrlKey: true }, 'UNDO: name'],
    ['Cmd+Z undoes', 'z', { metaKey: true }, 'UNDO: name'],
    ['Ctrl+Shift+Z redoes', 'Z', { ctrlKey: true, shiftKey: true }, 'REDO: name'],
    ['Ctrl+Y redoes', 'y', { ctrlKey: true }, 'REDO: name'],
    ['Ctrl+Shift+Y redoes', 'Y', { ctrlKey: true, shiftKey: true }, 'REDO: name'],
    ['Cmd+Y is not a key of the page', 'y', { metaKey: true }, null],
    ['Ctrl+Alt+Z is not a key of the page', 'z', { ctrlKey: true, altKey: true }, null],
    ['Z alone is typing', 'z', {}, null],
  ])('%s', async (_, key, mods, line) => {
    const e = press(el('editor'), key, mods);
    await nextTask();
    expect(e.defaultPrevented).toBe(line !== null);
    expect(logLines()[0] ?? null).toBe(line);
  });

  it.each<[string, () => HTMLElement, boolean]>([
    ['the header name field', () => el('hdr-name'), true],
    ['a search field', () => el('slot-search'), false],
    ['a text area', () => document.body.appendChild(document.createElement('textarea')), false],
    [
      'an editable element',
      () => {
        const div = document.body.appendChild(document.createElement('div'));
        div.setAttribute('contenteditable', 'true');
        return div;
      },
      false,
    ],
    ['a range slider', () => Object.assign(document.body.appendChild(document.createElement('input')), { type: 'range' }), true],
  ])('with focus in %s', async (_, target, pageUndoes) => {
    const e = press(target(), 'z', { ctrlKey: true });
    await nextTask();
    expect(e.defaultPrevented).toBe(pageUndoes);
    expect(logLines().includes('UNDO: name')).toBe(pageUndoes);
  });

  it.each([
    ['the EDIT page is hidden', () => (el('editor').hidden = true)],
    ['the confirmation is open', () => (el('confirm-modal').hidden = false)],
    ['the slot picker is open', () => (el('saveas-modal').hidden = false)],
  ])('leaves the key alone while %s', async (_, arrange) => {
    arrange();
    const e = press(el('hdr-name'), 'z', { ctrlKey: true });
    await nextTask();
    expect(e.defaultPrevented).toBe(false);
    expect(logLines()).toEqual([]);
  });

  it('takes the menu events at start-up, blocked like the keys', async () => {
    onDomReady();
    await nextTask();
    bridge.emit('menu://redo', null);
    await nextTask();
    expect(logLines()[0]).toBe('REDO: name');
    el('confirm-modal').hidden = false;
    bridge.emit('menu://undo', null);
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', ctrlKey: true }));
    await nextTask();
    expect(logLines()[0]).toBe('REDO: name');
  });
});
