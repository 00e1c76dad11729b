// The pedal's status byte and the page modes it drives: the BYPASS pill, the
// engaged footswitch, the sample-editing pause and the standby view. It runs
// for every scope frame, so each step acts only on a change.
import { byId } from '../dom';
import { editState } from '../preset/editState';
import { logEvent } from '../eventLog';
import { markSoundChangedOnPedal, resyncIfUntrusted } from '../editor/presetResync';
import { soundTrusted } from '../preset/soundModel';
import { emit, on } from '../events';
import { clearUndoHistory } from '../history/undoHistory';

export const FOOTSWITCH_LABELS = ['L', 'C', 'R'] as const;

const STATUS_VALID = 0x80;
const STATUS_SAMPLE_EDITING = 0x08;
const STATUS_BYPASSED = 0x04;
const STATUS_SWITCH_MASK = 0x03;

export const SAMPLE_EXIT_DELAY_MS = 600;
/** A preset change this recent means the pedal already resynchronised us. */
export const SAMPLE_EXIT_QUIET_MS = 1000;

export interface StatusModes {
  /** The last byte was valid and said bypassed. */
  bypassed: boolean;
  /** "L", "C" or "R" from the last valid byte, also while bypassed; else null. */
  engagedSwitchLabel: string | null;
}

export const statusModes: StatusModes = {
  bypassed: false,
  engagedSwitchLabel: null,
};

let sampleExitTimer: ReturnType<typeof setTimeout> | null = null;

// The bank grid skips an unchanged label itself: it also forgets its label on
// a preset change, so it must see every byte.
function markEngagedSwitch(label: string | null): void {
  void emit('switchEngaged', label);
}

export function applyStatusByte(state: number): void {
  const valid = (state & STATUS_VALID) !== 0;
  const bypassedNow = valid && (state & STATUS_BYPASSED) !== 0;
  if (bypassedNow !== statusModes.bypassed) {
    statusModes.bypassed = bypassedNow;
    const pill = byId('bank-bypass');
    if (pill) pill.hidden = !bypassedNow;
  }
  if (!valid) {
    statusModes.engagedSwitchLabel = null;
    markEngagedSwitch(null);
    setSampleMode(false);
    updateStandby(false);
    return;
  }
  const label: string = FOOTSWITCH_LABELS[state & STATUS_SWITCH_MASK] ?? '?';
  statusModes.engagedSwitchLabel = label === '?' ? null : label;
  markEngagedSwitch(bypassedNow ? null : label);
  setSampleMode((state & STATUS_SAMPLE_EDITING) !== 0);
  updateStandby(bypassedNow);
}

function cancelSampleExitTimer(): void {
  if (sampleExitTimer !== null) {
    clearTimeout(sampleExitTimer);
    sampleExitTimer = null;
  }
}

// Leaving sample editing normally brings a preset change, whose listener
// re-reads the buffer; this catches a pedal that sent none, and a re-read
// that failed, and tries again as the connect does.
function onSampleExitTimer(): void {
  sampleExitTimer = null;
  if (editState.editBuffer === null || soundTrusted()) return;
  if (performance.now() - editState.lastPresetChangeAt <= SAMPLE_EXIT_QUIET_MS) return;
  logEvent('サンプル編集終了の 0xC1 が来ない → 自前で再同期(安全網)');
  resyncIfUntrusted('sample exit safety');
}

export function setSampleMode(on: boolean): void {
  if (on === editState.sampleMode) return;
  editState.sampleMode = on;
  byId('editor')?.classList.toggle('sample', on);
  void emit('editChanged', { wholeSound: false });
  cancelSampleExitTimer();
  void emit('sampleModeChanged', on);
  if (on) {
    // The sample screen owns the pedal's buffer: only a read from now on shows its sound again.
    if (editState.editBuffer !== null) markSoundChangedOnPedal();
    clearUndoHistory();
    logEvent('本体サンプル編集モード → 画面を待避・編集/保存系の送信を停止');
  } else {
    logEvent('本体サンプル編集モード終了(退出の 0xC1 で再同期される)');
    sampleExitTimer = setTimeout(onSampleExitTimer, SAMPLE_EXIT_DELAY_MS);
  }
}

export function updateStandby(bypassedNow: boolean): void {
  const { editBuffer, sampleMode } = editState;
  if (!bypassedNow && editBuffer !== null && !sampleMode) editState.seenEngaged = true;
  const standby =
    editBuffer !== null &&
    bypassedNow &&
    !sampleMode &&
    editState.editingSlot === null &&
    !editState.appWroteBuffer &&
    !editState.seenEngaged;
  byId('editor')?.classList.toggle('standby', standby);
}

on('connectionEnded', () => applyStatusByte(0));
