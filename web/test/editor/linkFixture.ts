// A fake bridge whose answers the test releases one by one, and a clean
// editor state for each test.
import { afterEach, beforeEach } from 'vitest';
import { resetEditState } from '../../src/main/preset/editState';
import { liveLink } from '../../src/main/editor/liveLink';
import { resetSoundModel, soundModel } from '../../src/main/preset/soundModel';
import { on, type PageEvent } from '../../src/main/events';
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
  soundModel.sent.clear();
  resetSoundModel();
  liveLink.pendingParams.clear();
  liveLink.paramSendBusy = false;
}

/** The events the editor tells the later parts. */
const RECORDED: PageEvent[] = ['bufferRead', 'editChanged', 'connectionEnded', 'paramsReported', 'paramEdited'];

/** Records the events the editor emits, in order, in `calls` (with their payloads). */
export function stubLaterParts(): { calls: string[] } {
  const record = { calls: [] as string[] };
  let removers: Array<() => void> = [];
  beforeEach(() => {
    record.calls.length = 0;
    removers = RECORDED.map((event) =>
      on(event, (payload: unknown) => {
        record.calls.push(payload === undefined ? event : `${event}(${JSON.stringify(payload)})`);
      }),
    );
  });
  afterEach(() => {
    for (const remove of removers) remove();
  });
  return record;
}

export function freshPage(): void {
  loadPage();
  resetEditor();
}
