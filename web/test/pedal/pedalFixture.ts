// A fresh pedal room over a scripted bridge: every command and every hook call
// lands in one trace, in the order the page made them.
import { vi } from 'vitest';
import type { PageHooks } from '../../src/main/hooks';
import type { DeviceInfo } from '../../src/main/records';
import { FakeBridge, loadPage } from '../support';

export const PEDAL_PATH = '/dev/hidraw3';

export const DEVICE_INFO: DeviceInfo = {
  protocol_version: 1,
  fw_major: 1,
  fw_minor: 1,
  fw_patch: 0,
  build_flags: 0x0a,
  product_id: 0x572b,
  capture_anomalies: 0,
  axi_canary_trips: 0,
};

export const pedalEntry = (productId: number, path: string) => ({
  vendor_id: 0x0483,
  product_id: productId,
  product: 'VESPARO',
  manufacturer: 'maker',
  serial_number: null,
  path,
});

type Answer = (args: Record<string, unknown>) => Promise<unknown>;

/** Answers each command from a queue of scripted answers, then from its default. */
export class ScriptedBridge extends FakeBridge {
  readonly trace: string[] = [];
  private readonly scripted = new Map<string, Answer[]>();
  private readonly defaults = new Map<string, Answer>();

  constructor() {
    super();
    this.invoke = vi.fn(async (command: string, args?: object) => {
      this.calls.push({ command, args });
      this.trace.push(command);
      const queued = this.scripted.get(command)?.shift();
      const answer = queued ?? this.defaults.get(command);
      if (!answer) throw `Command ${command} not found`;
      return answer((args ?? {}) as Record<string, unknown>);
    });
  }

  answer(command: string, run: Answer): this {
    this.defaults.set(command, run);
    return this;
  }

  /** The next calls of `command` get these answers, in order. */
  then(command: string, ...runs: Answer[]): this {
    this.scripted.set(command, [...(this.scripted.get(command) ?? []), ...runs]);
    return this;
  }

  commands(): string[] {
    return this.trace.filter((t) => !t.startsWith('hook:'));
  }

  subscribes(): Array<Record<string, unknown>> {
    return this.calls
      .filter((c) => c.command === 'stream_subscribe')
      .map((c) => c.args as Record<string, unknown>);
  }
}

export const ok =
  (value: unknown = null): Answer =>
  async () =>
    value;
export const fail =
  (text: string): Answer =>
  async () => {
    throw text;
  };

/** A pedal that answers everything, found at PEDAL_PATH, with no drive mounted. */
export function connectedPedalBridge(): ScriptedBridge {
  return new ScriptedBridge()
    .answer('msc_eject', ok(null))
    .answer('msc_status', ok(null))
    .answer('list_hid_devices', ok([pedalEntry(0x572b, PEDAL_PATH)]))
    .answer('disconnect', ok())
    .answer('connect', ok())
    .answer('device_info', ok(DEVICE_INFO))
    .answer('status_read', ok({ slot: 5, state: 0x81 }))
    .answer('param_get', ok([
      { id: 256, value: 1 },
      { id: 257, value: 0 },
    ]))
    .answer('stream_subscribe', ok())
    .answer('plugin:opener|open_url', ok());
}

export async function loadRoom() {
  vi.resetModules();
  loadPage();
  const connect = await import('../../src/main/pedal/connect');
  const hooks = await import('../../src/main/hooks');
  const { connection } = await import('../../src/main/connection');
  const { editState } = await import('../../src/main/preset/editState');
  const streams = await import('../../src/main/pedal/streams');
  const status = await import('../../src/main/pedal/statusModes');
  const listeners = await import('../../src/main/pedal/hidListeners');
  return { ...connect, hooks, connection, editState, streams, status, listeners };
}

export type Room = Awaited<ReturnType<typeof loadRoom>>;

/**
 * Provides the named hooks as spies that note their call in the trace; the
 * edit-buffer read fills the buffer unless `editBufferReads` says otherwise.
 */
export function provideTracingHooks(
  room: Room,
  bridge: ScriptedBridge,
  editBufferReads: Array<boolean> = [],
): Record<string, ReturnType<typeof vi.fn>> {
  const spies: Record<string, ReturnType<typeof vi.fn>> = {};
  const note = (name: keyof PageHooks, result?: (...args: unknown[]) => unknown) => {
    const spy = vi.fn((...args: unknown[]) => {
      bridge.trace.push(`hook:${name}(${args.map((a) => JSON.stringify(a)).join(', ')})`);
      return result?.(...args);
    });
    spies[name] = spy;
    room.hooks.provideHook(name, spy as never);
  };
  note('readEditBuffer', async () => {
    const succeeds = editBufferReads.length ? editBufferReads.shift() : true;
    if (succeeds) room.editState.editBuffer = new Array(256).fill(0);
    return succeeds;
  });
  note('readBankAssign', async () => {});
  note('scanSlotNames', async () => {});
  note('resetSessionState');
  note('forgetEngagedBank');
  note('openStorageManager', async () => {});
  note('closeStorageManager');
  return spies;
}
