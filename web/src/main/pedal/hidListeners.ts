// The eight "hid://" listeners of a connection: the only place the page hears
// the pedal, handing each event on to the part that shows it.
import { updateOscLive } from '../../mirror/oscWave';
import { onVizFrame as drawScope } from '../../mirror/scope';
import { onTelemFrame as drawMonitors } from '../../mirror/telemetryMonitors';
import { listen, type ShellEvent, type Unlisten } from '../bridge';
import { closeConfirmDialog } from '../confirmDialog';
import { setConnState } from '../connState';
import { resetSessionState } from '../editor/editBuffer';
import { isOwnEcho } from '../editor/liveLink';
import { applyParamNotify } from '../editor/paramReports';
import { resyncAfterPresetChange } from '../editor/presetResync';
import { emit } from '../events';
import { flashHeader } from '../history/header';
import { editState } from '../preset/editState';
import { GLOBAL_PARAM_BASE } from '../preset/presetImage';
import { logEvent } from '../eventLog';
import type { BankAssign, ParamValue, PresetChange, TelemetryFrame, VizFrame } from '../records';
import { applyStatusByte } from './statusModes';
import { countTelemFrame, countVizFrame, stopStreamWatchdog } from './streams';

const CAUSE_LABELS: Readonly<Record<number, string>> = {
  0: '本体操作',
  1: 'MIDI',
  2: 'HID recall',
  3: '試聴/復帰',
};

const BANK_LABELS = ['A', 'B', 'C'];

function paramList(entries: readonly ParamValue[]): string {
  return entries.map((p) => `id=${p.id}→${p.value}`).join(', ');
}

export function onNotifyParam(payload: ParamValue[]): void {
  const fresh = payload.filter((entry) => !isOwnEcho(entry));
  if (fresh.length === 0) return;
  if (editState.sampleMode) {
    const kept = fresh.filter((entry) => entry.id >= GLOBAL_PARAM_BASE);
    const ignored = fresh.length - kept.length;
    if (ignored > 0) logEvent(`NOTIFY_PARAM (サンプル編集中 → 無視)  ${ignored} 件`);
    if (kept.length === 0) return;
    applyParamNotify(kept);
    logEvent(`NOTIFY_PARAM  ${paramList(kept)}`);
    return;
  }
  applyParamNotify(fresh);
  logEvent(`NOTIFY_PARAM  ${paramList(fresh)}`);
}

export function onPresetChange(change: PresetChange): void {
  const label = CAUSE_LABELS[change.cause] ?? '?';
  logEvent(`NOTIFY_PRESET_CHANGE  slot=${change.slot} cause=${change.cause} (${label}) → 再同期`);
  editState.lastPresetChangeAt = performance.now();
  editState.editingSlot = change.slot;
  editState.loadedLibraryFile = null;
  void emit('presetChanged', change);
  closeConfirmDialog();
  void resyncAfterPresetChange()
    .catch(() => {})
    .then(() => flashHeader());
}

export function onVizFrame(frame: VizFrame): void {
  countVizFrame(frame);
  drawScope(frame);
  applyStatusByte(frame.state);
}

export function onTelemFrame(frame: TelemetryFrame): void {
  countTelemFrame();
  drawMonitors(frame);
  updateOscLive(frame);
}

export function onBankAssignNotice(assign: BankAssign): void {
  const label = BANK_LABELS[assign.current_bank] ?? '?';
  logEvent(`NOTIFY_BANK_ASSIGN bank=${label} [${assign.assigns.join(',')}]`);
  void emit('bankTableReported', assign);
}

export function onUnknownMessage(type: number): void {
  logEvent(`UNKNOWN TYPE  0x${type.toString(16).padStart(2, '0')}`);
}

export function onLinkError(text: string): void {
  logEvent(`ERROR  ${text}`);
}

/** The pedal went away, or its connection ended: the session's state goes with it. */
export function onDeviceClosed(): void {
  setConnState('conn.device_closed');
  stopStreamWatchdog();
  resetSessionState();
}

type Handler<T> = (payload: T) => void;

// A payload of the wrong shape must not stop the events behind it.
function deliver(event: string, run: Handler<unknown>, payload: unknown): void {
  try {
    run(payload);
  } catch (error) {
    logEvent(`${event} handler failed: ${error instanceof Error ? error.message : String(error)}`);
  }
}

const HID_EVENTS: ReadonlyArray<readonly [string, Handler<never>]> = [
  ['hid://notify-param', onNotifyParam],
  ['hid://preset-change', onPresetChange],
  ['hid://viz-frame', onVizFrame],
  ['hid://telem-frame', onTelemFrame],
  ['hid://bank-assign', onBankAssignNotice],
  ['hid://unknown', onUnknownMessage],
  ['hid://error', onLinkError],
  ['hid://disconnected', onDeviceClosed],
];

/**
 * Listens to all eight events, one after the other. Resolves to their
 * removers; when one listen fails, those already made are removed and the
 * failure passes on.
 */
export async function listenToPedal(): Promise<Unlisten[]> {
  const unlisteners: Unlisten[] = [];
  try {
    for (const [event, handler] of HID_EVENTS) {
      const run = handler as Handler<unknown>;
      unlisteners.push(await listen(event, (e: ShellEvent) => deliver(event, run, e.payload)));
    }
  } catch (error) {
    for (const unlisten of unlisteners) unlisten();
    throw error;
  }
  return unlisteners;
}
