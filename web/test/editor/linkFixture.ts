// A fake bridge whose answers the test releases one by one, and a clean
// editor state for each test.
import { afterEach, beforeEach, vi } from 'vitest';
import { resetEditState } from '../../src/main/preset/editState';
import { liveLink } from '../../src/main/editor/liveLink';
import { pageHooks, type PageHooks } from '../../src/main/hooks';
import { FakeBridge, loadPage } from '../support';

interface Held {
  args: unknown;
  resolve(value: unknown): void;
  reject(error: unknown): void;
}

/** Answers of a command wait until the test resolves or rejects them, in order. */
export class HeldBridge extends FakeBridge {
  readonly held = new Map<string, Held[]>();
  /** The most requests of one command outstanding at once. */
  readonly mostInFlight = new Map<string, number>();

  hold(command: string): void {
    this.answers.set(command, () => {
      const list = this.held.get(command) ?? [];
      this.held.set(command, list);
      const args = this.calls[this.calls.length - 1]?.args;
      return new Promise((resolve, reject) => {
        list.push({ args, resolve, reject });
        this.mostInFlight.set(command, Math.max(this.mostInFlight.get(command) ?? 0, list.length));
      });
    });
  }

  outstanding(command: string): unknown[] {
    return (this.held.get(command) ?? []).map((h) => h.args);
  }

  answer(command: string, value: unknown = null): void {
    const next = this.held.get(command)?.shift();
    if (!next) throw new Error(`no ${command} outstanding`);
    next.resolve(value);
  }

  fail(command: string, error: string): void {
    const next = this.held.get(command)?.shift();
    if (!next) throw new Error(`no ${command} outstanding`);
    next.reject(error);
  }

  argsOf(command: string): unknown[] {
    return this.calls.filter((c) => c.command === command).map((c) => c.args);
  }
}

export function image(fill: (i: number) => number = (i) => i % 128): number[] {
  return Array.from({ length: 256 }, (_, i) => fill(i));
}

export function resetEditor(): void {
  resetEditState();
  liveLink.sentParams.clear();
  liveLink.pendingParams.clear();
  liveLink.paramSendBusy = false;
}

const STUBBED: (keyof PageHooks)[] = [
  'clearUndoHistory',
  'resetModMonitors',
  'refreshEditor',
  'drawAdsrShapes',
  'applyStatusByte',
  'updateDiagBadge',
  'updateGlobalCard',
  'forgetBankAssign',
  'forgetAudition',
  'renderBanks',
  'resetLibrarySelection',
  'renderHeader',
  'setWidgetValue',
  'settingFieldRoot',
  'refreshSettingField',
];

/** Every later part the editor calls, as spies that record their order in `calls`. */
export function stubLaterParts(): { calls: string[] } {
  const record = { calls: [] as string[] };
  beforeEach(() => {
    record.calls.length = 0;
    for (const name of STUBBED) {
      (pageHooks as Record<string, unknown>)[name] = vi.fn((...args: unknown[]) => {
        record.calls.push(args.length ? `${name}(${args.map((a) => JSON.stringify(a)).join(',')})` : name);
        return name === 'settingFieldRoot' ? null : undefined;
      });
    }
  });
  afterEach(() => {
    for (const name of STUBBED) delete pageHooks[name];
  });
  return record;
}

export function freshPage(): void {
  loadPage();
  resetEditor();
}
