// A fresh pedal room over a scripted bridge: every command and everything handed on
// lands in one trace, in the order the page made them.
import { vi } from 'vitest';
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
    return this.trace.filter((t) => !t.startsWith('hook:') && !t.startsWith('event:'));
  }

  subscribes(): Array<Record<string, unknown>> {
    return this.calls.filter((c) => c.command === 'stream_subscribe').map((c) => c.args as Record<string, unknown>);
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
    .answer(
      'param_get',
      ok([
        { id: 256, value: 1 },
        { id: 257, value: 0 },
      ]),
    )
    .answer('stream_subscribe', ok())
    .answer('plugin:opener|open_url', ok());
}

export async function loadRoom() {
  vi.resetModules();
  loadPage();
  const connect = await import('../../src/main/pedal/connect');
  const events = await import('../../src/main/events');
  const { connection } = await import('../../src/main/connection');
  const { editState } = await import('../../src/main/preset/editState');
  const editBuffer = await import('../../src/main/editor/editBuffer');
  const storageManager = await import('../../src/main/pedal/storageManager');
  const streams = await import('../../src/main/pedal/streams');
  const status = await import('../../src/main/pedal/statusModes');
  const listeners = await import('../../src/main/pedal/hidListeners');
  return { ...connect, events, connection, editState, editBuffer, storageManager, streams, status, listeners };
}

export type Room = Awaited<ReturnType<typeof loadRoom>>;

/**
 * Traces what the connect flow hands on: the stand-ins of the sound's reads
 * and the storage manager (mocked by the test file), and the events the later
 * parts answer. The edit-buffer read fills the buffer unless `editBufferReads`
 * says otherwise.
 */
export function provideTracingHooks(
  room: Room,
  bridge: ScriptedBridge,
  editBufferReads: Array<boolean> = [],
): Record<string, ReturnType<typeof vi.fn>> {
  const spies: Record<string, ReturnType<typeof vi.fn>> = {};
  const trace = (name: string, args: unknown[]) =>
    bridge.trace.push(`hook:${name}(${args.map((a) => JSON.stringify(a)).join(', ')})`);
  const note = <F extends (...args: never[]) => unknown>(name: string, fn: F, result?: (...args: unknown[]) => unknown) => {
    const spy = vi.mocked(fn as unknown as (...args: unknown[]) => unknown);
    spy.mockReset();
    spy.mockImplementation((...args: unknown[]) => {
      trace(name, args);
      return result?.(...args);
    });
    spies[name] = spy;
  };
  note('readEditBuffer', room.editBuffer.readEditBuffer, async () => {
    const succeeds = editBufferReads.length ? editBufferReads.shift() : true;
    if (succeeds) room.editState.editBuffer = new Array(256).fill(0);
    return succeeds;
  });
  note('resetSessionState', room.editBuffer.resetSessionState);
  note('openStorageManager', room.storageManager.openStorageManager, async () => {});
  note('closeStorageManager', room.storageManager.closeStorageManager);
  room.events.on('connected', () => void bridge.trace.push('event:connected'));
  room.events.on('connectFinished', () => void bridge.trace.push('event:connectFinished'));
  return spies;
}
