// What happened on the page, for the parts that must react and lie above the
// part it happened in: that part emits, the others subscribe, and no part
// imports one that comes after it.
import { logEvent } from './eventLog';
import type { BankAssign, ParamValue, PresetChange } from './records';

/** Each event's payload; `void` for those that carry none. */
export interface PageEvents {
  /** Connected and the sound read: parts read what else they show (the emit is awaited). */
  connected: void;
  /** The connect flow ended, the streams switched on. */
  connectFinished: void;
  /** The connection ended: what belonged to it is forgotten. */
  connectionEnded: void;
  /** The pedal changed preset by itself ("hid://preset-change"). */
  presetChanged: PresetChange;
  /** The edit buffer was read; `rebased` when the read became the clean baseline. */
  bufferRead: { rebased: boolean };
  /** The edit state changed; `wholeSound` when the whole sound may differ (read, reset, load). */
  editChanged: { wholeSound: boolean };
  /** The user moved a control of the sound from `before` to `after`. */
  paramEdited: { id: number; before: number; after: number };
  /** A write to the pedal's sound went out and its answer never came: the copy is not confirmed. */
  soundUnconfirmed: void;
  /** The pedal reported parameter values, now applied to the page's copy. */
  paramsReported: readonly ParamValue[];
  /** The pedal's global settings were read, or found unsupported. */
  settingsRead: void;
  /** The pedal's sample-editing screen opened (true) or closed. */
  sampleModeChanged: boolean;
  /** The footswitch the status byte names as engaged ("L", "C", "R", "?"), null for none. */
  switchEngaged: string | null;
  /** The pedal reported its bank table. */
  bankTableReported: BankAssign;
  /** The page's copy of the bank table, or the names of its slots, changed. */
  bankTableChanged: void;
  /** A slot of the pedal was written; its name and colour may differ. */
  slotWritten: number;
  /** The library folder's contents changed (the emit is awaited). */
  libraryChanged: void;
  /** The pedal's drive is mounted and open to the page. */
  storageModeEntered: { mount: string };
  /** The pedal's drive was closed to the page. */
  storageModeLeft: void;
  /** Writes held back (a debounce, say) go out now (the emit is awaited). */
  flushRequested: void;
}

export type PageEvent = keyof PageEvents;

type Listener<E extends PageEvent> = (payload: PageEvents[E]) => void | Promise<unknown>;

const listeners = new Map<PageEvent, Array<Listener<never>>>();

/** Subscribes for the page's life; listeners run in the order they subscribed. Returns the remover. */
export function on<E extends PageEvent>(event: E, listener: Listener<E>): () => void {
  const list = listeners.get(event) ?? [];
  list.push(listener as Listener<never>);
  listeners.set(event, list);
  return () => {
    const at = list.indexOf(listener as Listener<never>);
    if (at >= 0) list.splice(at, 1);
  };
}

function failed(event: PageEvent, error: unknown): void {
  logEvent(`${event} listener failed: ${error instanceof Error ? error.message : String(error)}`);
}

/**
 * Tells every listener, one after the other, before it returns. A failing
 * listener is logged and does not stop the others. The promise resolves when
 * the listeners' own work has ended, for an emitter that must wait for it; it
 * never rejects.
 */
export function emit<E extends PageEvent>(
  event: E,
  ...payload: PageEvents[E] extends void ? [] : [PageEvents[E]]
): Promise<void> {
  const work: Array<Promise<unknown>> = [];
  for (const listener of [...(listeners.get(event) ?? [])]) {
    try {
      const result: unknown = (listener as Listener<E>)(payload[0] as PageEvents[E]);
      if (result instanceof Promise) work.push(result.catch((error: unknown) => failed(event, error)));
    } catch (error) {
      failed(event, error);
    }
  }
  return work.length === 0 ? Promise.resolve() : Promise.all(work).then(() => {});
}
