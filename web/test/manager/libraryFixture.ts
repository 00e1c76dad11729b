// A fake pedal and library behind the fake bridge, and a fresh LIBRARY page.
import { afterEach, beforeEach, vi } from 'vitest';
import { applyDictionary } from '../../src/i18n';
import { editState } from '../../src/main/preset/editState';
import { withPresetName } from '../../src/main/preset/presetImage';
import { withPresetColor } from '../preset/presetColor';
import { clearUndoHistory } from '../../src/main/history/undoHistory';
import { resetLibraryPage } from '../../src/main/manager/libraryState';
import { freshPage } from '../editor/linkFixture';
import { FakeBridge } from '../support';

export function sound(name: string, color = 0x1234, fill = 7): number[] {
  return withPresetColor(withPresetName(new Array<number>(256).fill(fill), name), color);
}

/** The pedal's slots and the library's files as the fake bridge serves them. */
export class LibraryBridge extends FakeBridge {
  slots: number[][] = Array.from({ length: 128 }, (_, n) => sound(n === 5 ? 'LEAD' : `S${n}`, n));
  /** Reads of these slots fail. */
  failing = new Set<number>();
  statusAtRead: string[] = [];
  /** What the pedal's edit buffer holds, when a test serves it. */
  pedalBuffer: number[] = [];

  constructor() {
    super();
    this.answers.set('preset_meta_read', async () => {
      const { slot } = this.args<{ slot: number }>();
      this.statusAtRead.push(document.getElementById('slots-status')?.textContent ?? '');
      if (this.failing.has(slot)) throw 'timeout';
      const image = this.slots[slot]!;
      const name = String.fromCharCode(...image.slice(180, 220).filter((b) => b !== 0));
      return { slot, exists: true, name, color: (image[220]! << 8) | image[221]! };
    });
    this.answers.set('preset_read', async () => {
      const { slot } = this.args<{ slot: number }>();
      if (this.failing.has(slot)) throw 'timeout';
      return { slot, vps: this.slots[slot]!.slice() };
    });
    this.answers.set('preset_write', async () => {
      const { slot, vps } = this.args<{ slot: number; vps: number[] }>();
      if (this.failing.has(slot)) throw 'write refused';
      this.slots[slot] = vps.slice();
      return null;
    });
    this.answers.set('stream_subscribe', async () => null);
  }

  args<T>(): T {
    return this.calls[this.calls.length - 1]!.args as T;
  }

  commands(): string[] {
    return this.calls.map((c) => c.command);
  }
}

/** A fresh page and bridge per test, on a fake clock. */
export function useLibraryPage(): { bridge: LibraryBridge } {
  const ctx = { bridge: new LibraryBridge() };
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date', 'performance'] });
    // The page's clock is never at 0 (0 means "not armed").
    vi.advanceTimersByTime(60_000);
    freshPage();
    applyDictionary();
    clearUndoHistory();
    resetLibraryPage();
    ctx.bridge = new LibraryBridge().install();
  });
  afterEach(() => {
    vi.useRealTimers();
    delete window.__VESPARO_BRIDGE__;
  });
  return ctx;
}

export function connected(image = sound('CURRENT')): void {
  editState.editBuffer = image.slice();
  editState.baselineImage = image.slice();
}
