// The EDIT page with its knobs and the UTIL band built, over a small fake
// pedal that keeps the image and the globals the page writes.
import { afterEach, beforeEach, vi } from 'vitest';
import { buildEditorCards } from '../../src/main/editor/editorCards';
import { editState } from '../../src/main/preset/editState';
import { pendingImageWrites } from '../../src/main/editor/imageWriteQueue';
import { listenForKnobMoves } from '../../src/main/settings/midiLearn';
import { dropQuickPending } from '../../src/main/settings/quickWrite';
import '../../src/main/editor/refreshEditor';
import { buildSettingsCards, mountQuickFields } from '../../src/main/settings/settingsCards';
import { refreshSettingFields } from '../../src/main/settings/settingsStaging';
import { settingsState } from '../../src/main/settings/settingsState';
import { knobWidgets } from '../../src/main/editor/widgetRegistry';
import { clearUndoHistory } from '../../src/main/history/undoHistory';
import { HeldBridge, freshPage, image } from '../editor/linkFixture';

export interface FakePedal {
  bridge: HeldBridge;
  image: number[];
  globals: Map<number, number>;
}

/** Builds the page for each test; `pedal.image` is what the pedal's edit buffer holds. */
export function settingsPage(): FakePedal {
  const pedal = { image: image(() => 0), globals: new Map<number, number>() } as FakePedal;
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
    freshPage();
    clearUndoHistory();
    dropQuickPending();
    settingsState.quickWriting = false;
    settingsState.learnTarget = null;
    settingsState.settingFields.clear();
    knobWidgets.clear();
    buildEditorCards();
    mountQuickFields();
    buildSettingsCards();
    listenForKnobMoves();
    pedal.image = image(() => 0);
    pedal.globals = new Map([
      [256, 0],
      [257, 0],
    ]);
    const bridge = new HeldBridge().install();
    pedal.bridge = bridge;
    const lastArgs = <T>(): T => bridge.calls[bridge.calls.length - 1]!.args as T;
    bridge.answers.set('edit_buffer_write', async () => {
      pedal.image = lastArgs<{ vps: number[] }>().vps.slice();
      return null;
    });
    bridge.answers.set('edit_buffer_read', async () => pedal.image.slice());
    bridge.answers.set('param_set', async () => {
      for (const { id, value } of lastArgs<{ params: { id: number; value: number }[] }>().params) {
        if (id >= 256) pedal.globals.set(id, value);
        else pedal.image[id] = value;
      }
      return null;
    });
  });
  afterEach(async () => {
    // Every write a test started must end, or the next test's writes wait behind it.
    for (const list of pedal.bridge.held.values()) for (const held of list) held.reject('test over');
    await vi.advanceTimersByTimeAsync(1000);
    if (pendingImageWrites() !== 0) throw new Error('an image write outlived its test');
    vi.useRealTimers();
    vi.restoreAllMocks();
    delete window.__VESPARO_BRIDGE__;
  });
  return pedal;
}

/** A connected pedal: the buffer and the globals as the connect flow leaves them. */
export function connect(
  pedal: FakePedal,
  bytes: Record<number, number> = {},
  globals: [number, number][] = [
    [256, 0],
    [257, 0],
  ],
): void {
  for (const [id, value] of Object.entries(bytes)) pedal.image[Number(id)] = value;
  editState.editBuffer = pedal.image.slice();
  editState.baselineImage = pedal.image.slice();
  editState.globalSettings = new Map(globals);
  pedal.globals = new Map(globals);
  refreshSettingFields();
}

export function field(id: number): HTMLElement {
  const root = settingsState.settingFields.get(id)?.root;
  if (!root) throw new Error(`no field ${id}`);
  return root;
}

export function select(id: number): HTMLSelectElement {
  return field(id).querySelector('select')!;
}

export function slider(id: number): HTMLInputElement {
  return field(id).querySelector('input[type=range]')!;
}

export function valueText(id: number): string {
  return field(id).querySelector('.cell-value')?.textContent ?? '';
}

export function choose(id: number, value: number): void {
  const list = select(id);
  list.value = String(value);
  list.dispatchEvent(new Event('change', { bubbles: true }));
}

export function slide(id: number, value: number): void {
  const input = slider(id);
  input.value = String(value);
  input.dispatchEvent(new Event('input', { bubbles: true }));
}

export function staged(): Record<number, number> {
  return Object.fromEntries(editState.stagedChanges);
}
