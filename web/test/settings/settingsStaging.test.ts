import { describe, expect, it, vi } from 'vitest';
import { resetSessionState, readEditBuffer } from '../../src/main/editor/editBuffer';
import { editState } from '../../src/main/preset/editState';
import { pendingImageWrites } from '../../src/main/editor/imageWriteQueue';
import { armLearn } from '../../src/main/settings/midiLearn';
import { flushQuick, queueQuick } from '../../src/main/settings/quickWrite';
import { applyStaged, discardStaged } from '../../src/main/settings/settingsStaging';
import { QUICK_DEBOUNCE_MS, QUICK_RETRY_MS, settingsState } from '../../src/main/settings/settingsState';
import { knobWidgets } from '../../src/main/editor/widgetRegistry';
import { undoHistory } from '../../src/main/history/undoHistory';
import { onNotifyParam } from '../../src/main/pedal/hidListeners';
import { choose, connect, field, select, settingsPage, slide, staged } from './settingsFixture';
import { el, logLines, runDueTimers } from '../support';

const pedal = settingsPage();
const writes = () => pedal.bridge.argsOf('edit_buffer_write').map((a) => (a as { vps: number[] }).vps);
const paramSets = () => pedal.bridge.argsOf('param_set');
const note = () => el('settings-staged-note').textContent;
const buttons = () => [el<HTMLButtonElement>('settings-apply').disabled, el<HTMLButtonElement>('settings-discard').disabled];
const learnStatus = () => [el('assign-learn-status').textContent, el('assign-learn-status').classList.contains('warn')];
const advance = (ms: number) => vi.advanceTimersByTimeAsync(ms);

/** Holds the pedal's answers to writes, to act while one is under way. */
function holdWrites(): () => Promise<void> {
  pedal.bridge.hold('edit_buffer_write');
  return async () => {
    const args = pedal.bridge.outstanding('edit_buffer_write')[0] as { vps: number[] };
    pedal.image = args.vps.slice();
    pedal.bridge.answer('edit_buffer_write');
    await runDueTimers();
  };
}

describe('staging', () => {
  it('counts what is staged, and drops an entry edited back to the pedal’s value', () => {
    connect(pedal, { 82: 10, 83: 20 });
    expect([note(), ...buttons()]).toEqual(['', true, true]);
    choose(82, 11);
    slide(83, 30);
    choose(84, 2);
    expect([note(), ...buttons()]).toEqual(['● 3 pending', false, false]);
    choose(82, 10);
    expect([note(), staged(), field(82).classList.contains('staged')]).toEqual(['● 2 pending', { 83: 30, 84: 2 }, false]);
    discardStaged();
    expect([note(), staged(), select(84).value, ...buttons()]).toEqual(['', {}, '0', true, true]);
  });

  it.each<[string, number, Record<number, number>]>([
    ['DIST TYPE (CC 54) brings MIN 0 and MAX 2', 39, { 98: 39, 99: 0, 100: 2 }],
    ['"—" brings MIN 0 and MAX 127', 0, { 98: 0, 99: 0, 100: 127 }],
  ])('choosing a controller: %s', (_, index, expected) => {
    connect(pedal, { 98: 6, 99: 7, 100: 40 });
    choose(98, index);
    expect(staged()).toEqual(expected);
  });

  it('stages no global setting while the pedal has reported none', () => {
    connect(pedal);
    editState.globalSettings = null;
    choose(256, 1);
    expect(staged()).toEqual({});
  });
});

describe('Apply', () => {
  it('sends the globals as one param_set and the bytes as one image; both leave the staging', async () => {
    connect(pedal, { 82: 25 }, [
      [256, 0],
      [257, 9],
    ]);
    choose(256, 1);
    choose(137, 3);
    await applyStaged();
    await runDueTimers();
    expect(paramSets()).toEqual([{ params: [{ id: 256, value: 1 }] }]);
    expect(writes()).toHaveLength(1);
    // The bytes outside their lists go back as they came.
    expect([pedal.image[137], pedal.image[82], pedal.globals.get(257)]).toEqual([3, 25, 9]);
    expect([staged(), note(), editState.globalSettings?.get(256), editState.editBuffer?.[137]]).toEqual([{}, '', 1, 3]);
    expect(undoHistory.undoStack.map((e) => (e.kind === 'buffer' ? e.label : e.kind))).toEqual(['apply']);
    expect(logLines().slice(0, 3)).toEqual([
      expect.stringContaining('[settings apply]'),
      'SETTINGS APPLY 1 件 → EDIT_BUFFER_WRITE OK(本体: 操作ページ IDLE・編集あり ON)',
      'SETTINGS APPLY(GLOBAL) 1 件 → PARAM_SET OK(即 NOR 永続化)',
    ]);
  });

  it('still writes the bytes when the globals are refused, and keeps the globals staged', async () => {
    connect(pedal);
    pedal.bridge.answers.set('param_set', async () => Promise.reject('status 0x05'));
    choose(257, 2);
    choose(85, 4);
    await applyStaged();
    await runDueTimers();
    expect([pedal.image[85], staged(), buttons()[0]]).toEqual([4, { 257: 2 }, false]);
    expect(logLines()).toContain('settings apply (global) failed: status 0x05');
  });

  it('sends nothing while the pedal edits samples', async () => {
    connect(pedal);
    choose(85, 4);
    editState.sampleMode = true;
    await applyStaged();
    expect([writes(), staged()]).toEqual([[], { 85: 4 }]);
    expect(logLines()[0]).toBe('本体サンプル編集中は Apply できません(終了すると元の音に戻ります)');
  });

  it('clears only the entries the user left alone while the write was under way', async () => {
    connect(pedal);
    const answerWrite = holdWrites();
    choose(82, 5);
    choose(84, 2);
    const done = applyStaged();
    await runDueTimers();
    choose(82, 7);
    await answerWrite();
    await done;
    expect([pedal.image[82], pedal.image[84], staged()]).toEqual([5, 2, { 82: 7 }]);
  });
});

describe('the quick fields', () => {
  it('write once 250 ms after the last change, and a change during a write 100 ms after it', async () => {
    connect(pedal);
    const answerWrite = holdWrites();
    queueQuick([[222, 3]]);
    await advance(100);
    queueQuick([[222, 4]]);
    await advance(QUICK_DEBOUNCE_MS - 1);
    expect(writes()).toHaveLength(0);
    await advance(1);
    expect(writes().map((w) => w[222])).toEqual([4]);
    choose(222, 5); // SCOPE MODE goes the same way, never staged
    await advance(QUICK_DEBOUNCE_MS);
    expect([writes().length, staged()]).toEqual([1, {}]);
    await answerWrite();
    await advance(QUICK_RETRY_MS - 1);
    expect(writes()).toHaveLength(1);
    await advance(1);
    expect(writes().map((w) => w[222])).toEqual([4, 5]);
    await answerWrite();
    expect([editState.editBuffer?.[222], settingsState.quickPending.size]).toEqual([5, 0]);
    expect(logLines()).toContain('QUICK APPLY(id 222) → EDIT_BUFFER_WRITE OK');
  });

  it('drops every waiting change when a write fails', async () => {
    connect(pedal);
    pedal.bridge.hold('edit_buffer_write');
    queueQuick([
      [220, 1],
      [221, 2],
    ]);
    await advance(QUICK_DEBOUNCE_MS);
    queueQuick([[222, 9]]);
    pedal.bridge.fail('edit_buffer_write', 'timeout');
    await advance(QUICK_DEBOUNCE_MS + QUICK_RETRY_MS);
    expect([writes().length, settingsState.quickPending.size]).toEqual([1, 0]);
    expect(logLines()).toContain('quick apply failed: timeout');
  });

  it('merges quick steps of the same bytes into one undo step', async () => {
    connect(pedal);
    queueQuick([[222, 1]]);
    await advance(QUICK_DEBOUNCE_MS);
    queueQuick([[222, 2]]);
    await advance(QUICK_DEBOUNCE_MS);
    expect(undoHistory.undoStack).toEqual([
      expect.objectContaining({ label: 'quick', diff: [{ id: 222, before: 0, after: 2 }] }),
    ]);
  });
});

describe('one road for the quick write and Apply', () => {
  it('an Apply asked for during a quick write carries the quick bytes', async () => {
    connect(pedal);
    const answerWrite = holdWrites();
    queueQuick([[222, 6]]);
    await advance(QUICK_DEBOUNCE_MS);
    choose(82, 12);
    const done = applyStaged();
    await runDueTimers();
    await answerWrite();
    await answerWrite();
    await done;
    expect(writes().map((w) => [w[222], w[82]])).toEqual([
      [6, 0],
      [6, 12],
    ]);
    expect([pedal.image[222], pedal.image[82]]).toEqual([6, 12]);
  });

  it('a quick write asked for during an Apply carries the applied bytes', async () => {
    connect(pedal);
    const answerWrite = holdWrites();
    slide(83, 40);
    const done = applyStaged();
    await runDueTimers();
    queueQuick([[222, 2]]);
    const quick = flushQuick();
    await answerWrite();
    await answerWrite();
    await Promise.all([done, quick]);
    expect([pedal.image[83], pedal.image[222]]).toEqual([40, 2]);
  });
});

describe('the end of a connection', () => {
  it('drops quick changes still waiting; the next sound never gets them', async () => {
    connect(pedal);
    queueQuick([[222, 7]]);
    resetSessionState();
    connect(pedal, { 222: 1 });
    await advance(QUICK_DEBOUNCE_MS * 4);
    expect([writes(), pedal.image[222]]).toEqual([[], 1]);
  });

  it('drops an Apply still waiting its turn; the next sound never gets its bytes', async () => {
    connect(pedal);
    holdWrites();
    queueQuick([[222, 3]]);
    await advance(QUICK_DEBOUNCE_MS);
    choose(82, 15);
    const done = applyStaged();
    await runDueTimers();
    resetSessionState();
    pedal.image = pedal.image.map(() => 0);
    pedal.image[82] = 2;
    await readEditBuffer('connect', true);
    pedal.bridge.fail('edit_buffer_write', 'pedal gone');
    await done;
    await runDueTimers();
    expect([writes().length, pedal.image[82], pendingImageWrites()]).toEqual([1, 2, 0]);
  });
});

describe('MIDI Learn', () => {
  const learnButton = () => document.querySelector<HTMLButtonElement>('.assign-pane .learn-btn')!;

  it('takes the CC of a knob turned on screen, stages its range, and the knob still reaches the pedal', async () => {
    connect(pedal);
    armLearn(94, learnButton());
    expect(learnStatus()).toEqual(['Move a control on the pedal (or on screen)… Esc to cancel', false]);
    const knob = knobWidgets.get(20)!.slider; // DIST TYPE, CC 54
    knob.value = '1';
    knob.dispatchEvent(new Event('input', { bubbles: true }));
    await runDueTimers();
    expect([select(94).value, staged(), settingsState.learnTarget]).toEqual(['39', { 94: 39, 142: 2 }, null]);
    expect(learnStatus()).toEqual([`Assigned “${knobWidgets.get(20)!.def.label}” — confirm with Apply`, false]);
    expect(learnButton().classList.contains('learning')).toBe(false);
    expect(paramSets()).toEqual([{ params: [{ id: 20, value: 1 }] }]);
  });

  it('from the pedal’s reports: a parameter without a CC warns and stays armed, the next one with a CC completes', () => {
    connect(pedal);
    armLearn(98, learnButton());
    onNotifyParam([{ id: 256, value: 1 }]);
    expect(learnStatus()).toEqual(["“BYP WET OUT” can't be assigned (no MIDI CC)", true]);
    expect(settingsState.learnTarget?.fieldId).toBe(98);
    onNotifyParam([
      { id: 130, value: 1 },
      { id: 3, value: 30 },
      { id: 4, value: 9 },
    ]);
    expect([select(98).value, settingsState.learnTarget]).toEqual(['6', null]); // CC 20, OSC A PITCH
    expect(learnStatus()[1]).toBe(false);
  });

  it('not from the sample-editing screen, where a reported setting still shows in its field, flashing', () => {
    connect(pedal);
    armLearn(98, learnButton());
    const armed = learnStatus();
    editState.sampleMode = true;
    const root = settingsState.settingFields.get(256)!.root;
    root.classList.remove('flash');
    onNotifyParam([{ id: 256, value: 1 }]);
    expect([settingsState.learnTarget?.fieldId, learnStatus()]).toEqual([98, armed]);
    expect(root.classList.contains('flash')).toBe(true);
  });

  it('a second press of the armed button disarms; a UTIL field never completes it', () => {
    connect(pedal);
    armLearn(94, learnButton());
    slide(83, 50);
    choose(82, 3);
    expect(settingsState.learnTarget?.fieldId).toBe(94);
    learnButton().click();
    expect([settingsState.learnTarget, learnStatus()[0]]).toEqual([null, '']);
  });
});
