import { vi } from 'vitest';
import type { ShellBridge, ShellEvent } from '../../src/main/bridge';

/** A stand-in for the shell's bridge that records calls and can emit events. */
export class FakeBridge implements ShellBridge {
  readonly calls: Array<{ command: string; args: unknown }> = [];
  readonly handlers = new Map<string, Array<(e: ShellEvent) => void>>();
  answers = new Map<string, () => Promise<unknown>>();

  invoke = vi.fn(async (command: string, args?: object) => {
    this.calls.push({ command, args });
    const answer = this.answers.get(command);
    if (!answer) throw `Command ${command} not found`;
    return answer();
  });

  listen = vi.fn(async (event: string, handler: (e: ShellEvent) => void) => {
    const list = this.handlers.get(event) ?? [];
    list.push(handler);
    this.handlers.set(event, list);
    return () => {
      const i = list.indexOf(handler);
      if (i >= 0) list.splice(i, 1);
    };
  });

  emit(event: string, payload: unknown): void {
    for (const handler of this.handlers.get(event) ?? []) handler({ event, payload });
  }

  install(): this {
    window.__VESPARO_BRIDGE__ = this;
    return this;
  }
}
