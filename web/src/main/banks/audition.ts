// Trying a slot on a bank cell's footswitch from the picker, and putting the
// pedal and the editor back afterwards. The snapshot is taken at the first
// Audition press of an opening; a preset change made on the pedal itself or
// over MIDI meanwhile wins, and nothing is put back then (an unsaved sound it
// drops is said).
import { translate } from '../../i18n';
import { invoke } from '../bridge';
import { logEvent } from '../eventLog';
import { emit, on } from '../events';
import { statusModes } from '../pedal/statusModes';
import { BANK_POSITION, bankState, recallFootswitch, type SwitchEntry, type SwitchLabel } from './bankState';
import { writeBankAssign } from './bankTable';
import { editBufferReadsSettled } from '../editor/editBuffer';
import { soundResyncSettled } from '../editor/presetResync';
import { clearNotice, failureText, showNotice } from '../notice';
import { openConfirm } from '../confirmDialog';
import { currentImage, editState, isDirty } from '../preset/editState';
import { recordBufferEdit } from '../history/undoHistory';
import { playerChangedPreset, sayUnsavedSoundDropped } from '../history/droppedSound';
import { soundTrusted } from '../preset/soundModel';
import { enqueueImageWrite, type ImageWriteOutcome } from '../editor/imageWriteQueue';
import { sameImage, type PresetImage } from '../preset/presetImage';
import { pickerShown, setPickerStatus } from './slotPicker';
import { quotedName, type PresetMeta } from '../preset/slotMeta';

/** How long the restore waits for the pedal to report its recall. */
export const RESTORE_CHANGE_TIMEOUT_MS = 1500;

export interface AuditionSnapshot {
  vps: PresetImage;
  dirty: boolean;
  /** What the sound was shown against, so the history can tell whether it keeps an unsaved sound. */
  base: PresetImage | null;
  baseUnverified: boolean;
  slot: number | null;
  libFile: string | null;
  name: string | null;
  fs: string | null;
  stateFs: string | null;
  bypass: boolean;
}

export interface AuditionState {
  fsUsed: SwitchLabel;
  slot: number;
  snap: AuditionSnapshot;
}

let active: AuditionState | null = null;

export const audition: { active: AuditionState | null; restoring: boolean } = {
  get active() {
    return active;
  },
  // The edit state says whether one runs, for the parts that must not act meanwhile.
  set active(next: AuditionState | null) {
    active = next;
    editState.auditioning = next !== null;
  },
  restoring: false,
};

const changeWaiters = new Set<() => void>();

function now(): number {
  return performance.now();
}

/**
 * Resolves true as soon as a preset change later than `since` has been heard,
 * false when none came within the time-out. Woken by the change itself, not
 * by polling.
 */
export function waitForPresetChange(since: number, timeoutMs: number): Promise<boolean> {
  if (editState.lastPresetChangeAt > since) return Promise.resolve(true);
  return new Promise((resolve) => {
    const wake = (): void => {
      if (editState.lastPresetChangeAt <= since) return;
      clearTimeout(timer);
      changeWaiters.delete(wake);
      resolve(true);
    };
    const timer = setTimeout(() => {
      changeWaiters.delete(wake);
      resolve(editState.lastPresetChangeAt > since);
    }, timeoutMs);
    changeWaiters.add(wake);
  });
}

// "?" (a status byte naming no switch) marks no cell, so it counts as none.
function markedSwitch(label: string | null): SwitchLabel | null {
  return label !== null && label in BANK_POSITION ? (label as SwitchLabel) : null;
}

function snapshot(vps: PresetImage): AuditionSnapshot {
  return {
    vps,
    dirty: isDirty(),
    base: editState.baselineImage ? editState.baselineImage.slice() : null,
    baseUnverified: editState.baselineUnverified,
    slot: editState.editingSlot,
    libFile: editState.loadedLibraryFile,
    name: editState.pendingName,
    fs: markedSwitch(bankState.engagedSwitch),
    stateFs: statusModes.engagedSwitchLabel,
    bypass: statusModes.bypassed,
  };
}

/** The bank picker's Audition button. Resolves when the recall is answered. */
export async function startAudition(entry: SwitchEntry, meta: PresetMeta): Promise<void> {
  if (!bankState.bankAssign || !editState.editBuffer) return;
  if (editState.sampleMode) {
    logEvent('本体サンプル編集中は試聴できません(RECALL がサンプル画面と衝突)');
    return;
  }
  if (audition.active) {
    audition.active.slot = meta.slot;
    audition.active.fsUsed = entry.label;
  } else {
    const image = currentImage();
    if (!image) return;
    audition.active = { fsUsed: entry.label, slot: meta.slot, snap: snapshot(image) };
  }
  try {
    await invoke('preset_recall', { slot: meta.slot, footswitch: recallFootswitch(entry.label) });
  } catch (error) {
    // Still counts as running, so closing the picker puts things back.
    logEvent(`audition recall failed: ${String(error)}`);
    return;
  }
  logEvent(`AUDITION slot ${meta.slot} "${meta.name}" \u2192 FS ${entry.label} へ一時 RECALL(閉じれば復元)`);
  setPickerStatus(translate('picker.auditioning', { n: meta.slot, name: quotedName(meta) }));
}

/** The bank picker's close callback: keeps an assigned audition, restores otherwise. */
export function endAuditionOnPickerClose(meta: PresetMeta | null): void {
  const running = audition.active;
  if (!running) return;
  if (meta && meta.slot === running.slot) {
    logEvent(`AUDITION \u2192 そのまま Assign 確定(slot ${running.slot})`);
    audition.active = null;
    return;
  }
  void restoreAfterAudition(meta ? '別スロットを Assign' : 'Assign せずクローズ');
}

interface RestorePlan {
  fs: string | null;
  slot: number | null;
  bypassAgain: boolean;
}

function planRestore(t: AuditionState): RestorePlan {
  const s = t.snap;
  const slotFor = (fs: string): number | null => {
    if (s.slot !== null) return s.slot;
    const table = bankState.bankAssign;
    if (!table) return null;
    const bank = bankState.engagedBank ?? table.current_bank;
    return table.assigns[bank * 3 + (BANK_POSITION[fs as SwitchLabel] ?? 0)] ?? null;
  };
  if (s.fs !== null || (!s.bypass && s.slot !== null)) {
    const fs = s.fs ?? t.fsUsed;
    return { fs, slot: slotFor(fs), bypassAgain: false };
  }
  if (s.bypass) {
    const fs = s.stateFs ?? t.fsUsed;
    return { fs, slot: slotFor(fs), bypassAgain: true };
  }
  return { fs: null, slot: null, bypassAgain: false };
}

async function recallForRestore(slot: number, fs: string): Promise<void> {
  const since = now();
  await invoke('preset_recall', { slot, footswitch: recallFootswitch(fs) });
  // The pedal reports the recall as a preset change whose listener re-reads
  // and rebases the buffer; the snapshot is written only after that read.
  await waitForPresetChange(since, RESTORE_CHANGE_TIMEOUT_MS);
  await editBufferReadsSettled();
  await soundResyncSettled();
}

async function bypassForRestore(): Promise<void> {
  try {
    await invoke('engage_ctrl', { engage: false });
  } catch (error) {
    const text = String(error);
    if (text.includes('Unsupported')) {
      logEvent(
        'audition revert: このファームは ENGAGE_CTRL(0x1A) 非対応のためバイパスへは戻せません(本体で踏んでバイパスしてください)',
      );
    } else {
      logEvent(`audition revert bypass failed: ${text}`);
    }
  }
}

const PUT_BACK = 'Putting your sound back after the audition';

/** The user's sound a failed write-back offers again, and why it was not taken. */
interface Offer {
  snap: AuditionSnapshot;
  reason: string;
  /** The question is on screen. */
  asked: boolean;
}

/** The offer that stands until it is answered; a new object each time it is asked afresh. */
let pendingOffer: Offer | null = null;

/** The facts of the editor the snapshot had besides its bytes, once the pedal holds them again. */
function takeSnapshotFacts(s: AuditionSnapshot): void {
  editState.appWroteBuffer = true;
  editState.loadedLibraryFile = s.libFile;
  editState.pendingName = s.name;
}

function notWrittenReason(outcome: Exclude<ImageWriteOutcome, { kind: 'written' }>): string {
  if (outcome.kind === 'failed') return outcome.error;
  if (outcome.kind === 'refused') return outcome.reason;
  return `edit buffer not written (${outcome.why})`;
}

/**
 * Writes the user's sound back into the pedal; resolves whether it took it.
 * A write that did not go through is said on the notice line, and the sound
 * is offered again rather than left to the slot's stored one.
 */
async function putUsersSoundBack(s: AuditionSnapshot): Promise<boolean> {
  const outcome = await enqueueImageWrite({ image: s.vps, reason: 'audition revert', afterWrite: () => takeSnapshotFacts(s) });
  if (outcome.kind === 'written') {
    clearNotice('audition');
    return true;
  }
  const reason = notWrittenReason(outcome);
  logEvent(`audition revert failed: ${reason}`);
  showNotice('audition', failureText(PUT_BACK, reason, outcome.kind === 'failed'));
  const offer: Offer = { snap: s, reason, asked: false };
  pendingOffer = offer;
  void offerUsersSoundAgain(offer);
  return false;
}

async function offerUsersSoundAgain(offer: Offer): Promise<void> {
  // A write left unanswered is read back first: it may have landed all the same.
  await soundResyncSettled();
  // The player changed preset meanwhile: their sound plays, and the drop was said.
  if (pendingOffer !== offer) return;
  const { snap: s, reason } = offer;
  const buffer = editState.editBuffer;
  if (!buffer) return;
  if (soundTrusted() && sameImage(buffer, s.vps)) {
    pendingOffer = null;
    takeSnapshotFacts(s);
    clearNotice('audition');
    logEvent('AUDITION: the pedal holds your sound after all (its answer was lost)');
    void emit('editChanged', { wholeSound: false });
    return;
  }
  offer.asked = true;
  openConfirm(
    `Your sound was not put back after the audition: ${reason}\nWrite it into the pedal again? Cancel keeps the sound the pedal plays now.`,
    'Write again',
    () => {
      pendingOffer = null;
      void putUsersSoundBack(s);
    },
    undefined,
    () => {
      if (pendingOffer !== offer) return;
      pendingOffer = null;
      keepUsersSoundUndoable(s);
    },
  );
}

/**
 * Turning the offer down keeps the pedal's sound, yet the user's stays one
 * undo away, as a library load leaves the sound it replaced.
 */
function keepUsersSoundUndoable(s: AuditionSnapshot): void {
  const buffer = editState.editBuffer;
  if (!buffer) return;
  const before = { libFile: s.libFile, name: s.name, base: s.base, baseUnverified: s.baseUnverified };
  recordBufferEdit('audition', s.vps, buffer, before);
  logEvent('AUDITION: your sound is kept in the undo history (Ctrl+Z writes it back)');
}

/**
 * Puts back what the audition changed. A step that fails is logged and the
 * rest still runs: the user's unsaved sound is written back even when the
 * recall or the table write failed.
 */
export async function restoreAfterAudition(reason: string): Promise<void> {
  const t = audition.active;
  audition.active = null;
  if (!t || !editState.editBuffer) return;
  audition.restoring = true;
  let failed = false;
  const attempt = async (step: () => Promise<void>): Promise<void> => {
    try {
      await step();
    } catch (error) {
      failed = true;
      logEvent(`audition revert failed: ${String(error)}`);
    }
  };
  try {
    const s = t.snap;
    const plan = planRestore(t);
    const { fs, slot } = plan;
    if (fs !== null && slot !== null) await attempt(() => recallForRestore(slot, fs));
    if (plan.bypassAgain) await bypassForRestore();
    const table = bankState.bankAssign;
    if (plan.fs !== t.fsUsed && table) {
      await attempt(async () => {
        await writeBankAssign(null, (bankState.bankAssign ?? table).assigns.slice());
        logEvent(`AUDITION: FS ${t.fsUsed} の一時層を永続テーブルで上書き(試聴スロットの残骸を消す)`);
      });
    }
    if ((s.dirty || s.libFile !== null || s.name !== null) && !(await putUsersSoundBack(s))) failed = true;
    if (!failed) logEvent(`AUDITION 終了(${reason}) \u2192 試聴前の状態へ復元`);
  } finally {
    audition.restoring = false;
  }
}

/** Called when the pedal reports a preset change, right after it was stamped. */
export function cancelAuditionOnPedalChange(cause: number): void {
  for (const wake of [...changeWaiters]) wake();
  const offer = pendingOffer;
  if (offer && playerChangedPreset(cause)) {
    // The open offer closes with the change, and the sound is not kept for an undo the read would clear.
    pendingOffer = null;
    if (offer.snap.dirty) sayUnsavedSoundDropped();
  } else if (offer?.asked) {
    // The late report of the page's own recall closes the question with every dialog, and the read
    // it starts would clear a sound kept now: the question is asked again after that read, which
    // starts later in this same turn, so the microtask finds it running.
    const again: Offer = { ...offer, asked: false };
    pendingOffer = again;
    queueMicrotask(() => void offerUsersSoundAgain(again));
  }
  if (!playerChangedPreset(cause)) return;
  const running = audition.active;
  if (!running || audition.restoring) return;
  logEvent('AUDITION 中に本体側でプリセット切替 \u2192 試聴の復元は行いません(実機操作が優先)');
  audition.active = null;
  if (running.snap.dirty) sayUnsavedSoundDropped();
  if (pickerShown()) setPickerStatus(translate('picker.select'));
}

on('presetChanged', ({ cause }) => cancelAuditionOnPedalChange(cause));
on('connectionEnded', () => {
  audition.active = null;
  pendingOffer = null;
  clearNotice('audition');
});
