import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { editState } from '../../src/main/preset/editState';
import { enqueueImageWrite, enqueueSlotWrite, pendingImageWrites } from '../../src/main/editor/imageWriteQueue';
import { HeldBridge, freshPage, image, stubLaterParts } from './linkFixture';
import { logLines, nextTask } from '../support';

stubLaterParts();
let bridge: HeldBridge;

beforeEach(() => {
  freshPage();
  bridge = new HeldBridge().install();
  bridge.hold('edit_buffer_write');
  bridge.hold('edit_buffer_read');
});
afterEach(() => {
  delete window.__VESPARO_BRIDGE__;
});

const A = image(() => 1);
const B = image(() => 2);
const order = () => bridge.calls.map((c) => c.command);

describe('the whole-image write queue', () => {
  it('runs each write and its re-read before the next write starts', async () => {
    const first = enqueueImageWrite({ image: A, reason: 'quick apply' });
    const second = enqueueImageWrite({ image: B, reason: 'undo' });
    expect(pendingImageWrites()).toBe(2);
    await nextTask();
    expect(order()).toEqual(['edit_buffer_write']);
    bridge.answer('edit_buffer_write');
    await nextTask();
    expect(order()).toEqual(['edit_buffer_write', 'edit_buffer_read']);
    bridge.answer('edit_buffer_read', A);
    expect(await first).toEqual({ kind: 'written', image: A, readBack: true });
    await nextTask();
    expect(order()).toEqual(['edit_buffer_write', 'edit_buffer_read', 'edit_buffer_write']);
    expect(bridge.argsOf('edit_buffer_write')).toEqual([{ vps: A }, { vps: B }]);
    bridge.answer('edit_buffer_write');
    await nextTask();
    bridge.answer('edit_buffer_read', B);
    expect(await second).toMatchObject({ kind: 'written', readBack: true });
    expect(editState.editBuffer).toEqual(B);
    expect(logLines()[0]).toContain('[undo]');
    await nextTask();
    expect(pendingImageWrites()).toBe(0);
  });

  it('builds a deferred image from the buffer the earlier write left, and hands over between write and read', async () => {
    editState.editBuffer = image(() => 0);
    editState.baselineImage = image(() => 0);
    const steps: string[] = [];
    void enqueueImageWrite({ image: A, reason: 'library load' });
    const patched = enqueueImageWrite({
      image: () => editState.editBuffer!.map((b, i) => (i === 0 ? 99 : b)),
      reason: 'settings apply',
      afterWrite: () => steps.push(`after write, reads so far ${bridge.argsOf('edit_buffer_read').length}`),
    });
    await nextTask();
    bridge.answer('edit_buffer_write');
    await nextTask();
    bridge.answer('edit_buffer_read', A);
    await nextTask();
    bridge.answer('edit_buffer_write');
    await nextTask();
    bridge.answer('edit_buffer_read', A);
    await patched;
    expect(bridge.argsOf('edit_buffer_write')[1]).toEqual({ vps: A.map((b, i) => (i === 0 ? 99 : b)) });
    expect(steps).toEqual(['after write, reads so far 1']);
  });

  it('a refused write reads nothing back, and the next write still runs', async () => {
    const failing = enqueueImageWrite({ image: A, reason: 'undo' });
    const next = enqueueImageWrite({ image: B, reason: 'redo' });
    await nextTask();
    bridge.fail('edit_buffer_write', 'EDIT_BUFFER_WRITE status 3');
    expect(await failing).toEqual({ kind: 'failed', error: 'EDIT_BUFFER_WRITE status 3' });
    await nextTask();
    expect(order()).toEqual(['edit_buffer_write', 'edit_buffer_write']);
    bridge.answer('edit_buffer_write');
    await nextTask();
    bridge.fail('edit_buffer_read', 'timed out');
    expect(await next).toEqual({ kind: 'written', image: B, readBack: false });
  });

  it.each([
    ['in sample mode', A, true, 'sample-mode'],
    ['when there is nothing to write', () => null, false, 'no-image'],
  ] as const)('skips a write %s', async (_, img, sample, why) => {
    editState.sampleMode = sample;
    expect(await enqueueImageWrite({ image: img, reason: 'x' })).toEqual({ kind: 'skipped', why });
    expect(bridge.calls).toEqual([]);
  });

  it('puts a slot write behind the buffer writes before it, built from the buffer they left, with nothing read back', async () => {
    bridge.hold('preset_write');
    void enqueueImageWrite({ image: A, reason: 'set default' });
    const saved = enqueueSlotWrite({ slot: 9, image: () => editState.editBuffer });
    await nextTask();
    bridge.answer('edit_buffer_write');
    await nextTask();
    expect(order()).toEqual(['edit_buffer_write', 'edit_buffer_read']);
    bridge.answer('edit_buffer_read', A);
    await nextTask();
    expect(bridge.argsOf('preset_write')).toEqual([{ slot: 9, vps: A }]);
    bridge.fail('preset_write', 'PRESET_WRITE status 2');
    expect(await saved).toEqual({ kind: 'failed', error: 'PRESET_WRITE status 2' });
    expect(order()).toEqual(['edit_buffer_write', 'edit_buffer_read', 'preset_write']);
  });
});
