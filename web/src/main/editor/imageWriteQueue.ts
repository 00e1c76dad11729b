// The one road for whole images into the pedal's edit buffer. Each write and
// the re-read after it finish before the next write starts, so two writers
// (a quick field and an undo, say) can never interleave or read each other's
// half-done state. Nothing goes out while the page's copy is not trusted.
import { invoke } from '../bridge';
import { logEvent } from '../eventLog';
import { clearNotice, failureText, sentWithoutAnswer, showNotice } from '../notice';
import { readEditBuffer, renderEditor } from './editBuffer';
import { bufferMeta, editState, type BufferMeta } from '../preset/editState';
import { untrustedRefusal } from './presetResync';
import { markSoundUnconfirmed } from '../preset/soundModel';
import { PRESET_SIZE, type PresetImage } from '../preset/presetImage';

export interface ImageWrite {
  /**
   * The image to write, or a function that builds it when the write's turn
   * comes (from the buffer as the writes before it left it); null skips it.
   */
  image: PresetImage | (() => PresetImage | null);
  /** The reason of the re-read, as the event log shows it. */
  reason: string;
  /** The re-read also makes the image the new baseline. */
  rebase?: boolean;
  /** Runs after the pedal took the image, before the re-read. */
  afterWrite?: (written: PresetImage) => void;
}

/**
 * Not written: failed; refused, since the page's copy is not trusted (the
 * reason is the text a user reads); or skipped (the pedal shows its
 * sample-editing screen, or there was nothing to write).
 */
type NotWritten =
  { kind: 'failed'; error: string } | { kind: 'refused'; reason: string } | { kind: 'skipped'; why: 'sample-mode' | 'no-image' };

export type ImageWriteOutcome =
  /** The pedal holds the image; `readBack` tells whether the re-read succeeded. */
  { kind: 'written'; image: PresetImage; readBack: boolean } | NotWritten;

let tail: Promise<unknown> = Promise.resolve();
let waiting = 0;

/** Writes still queued or running. */
export function pendingImageWrites(): number {
  return waiting;
}

/**
 * The image a write's turn builds, checked; or why nothing goes to the pedal.
 * Checked at the turn: the pedal may have changed its sound while it waited.
 */
function imageAtTurn(
  source: PresetImage | (() => PresetImage | null),
  callersRefusal?: () => string | null,
): { kind: 'ready'; image: PresetImage } | NotWritten {
  if (editState.sampleMode) return { kind: 'skipped', why: 'sample-mode' };
  const refusal = callersRefusal?.() ?? untrustedRefusal();
  if (refusal) return { kind: 'refused', reason: refusal };
  const built = typeof source === 'function' ? source() : source;
  if (!built) return { kind: 'skipped', why: 'no-image' };
  if (built.length !== PRESET_SIZE) {
    return { kind: 'failed', error: `vps must be exactly ${PRESET_SIZE} bytes, got ${built.length}` };
  }
  return { kind: 'ready', image: built.slice() };
}

async function run(write: ImageWrite): Promise<ImageWriteOutcome> {
  const taken = imageAtTurn(write.image);
  if (taken.kind !== 'ready') return taken;
  const { image } = taken;
  try {
    await invoke('edit_buffer_write', { vps: image });
  } catch (error) {
    const text = String(error);
    if (sentWithoutAnswer(text)) markSoundUnconfirmed();
    return { kind: 'failed', error: text };
  }
  // The pedal's answer confirms the image: the copy holds it even if the re-read fails.
  const buffer = editState.editBuffer;
  if (buffer) buffer.splice(0, buffer.length, ...image);
  write.afterWrite?.(image);
  const readBack = await readEditBuffer(write.reason, write.rebase ?? false);
  if (!readBack) renderEditor();
  return { kind: 'written', image, readBack };
}

/**
 * Queues a whole-image write and its re-read behind every one queued before.
 * Never rejects: the outcome says what happened, and the caller logs its own text.
 */
export function enqueueImageWrite(write: ImageWrite): Promise<ImageWriteOutcome> {
  return enqueue(() => run(write));
}

function enqueue<T extends { kind: string }>(job: () => Promise<T>): Promise<T | { kind: 'failed'; error: string }> {
  waiting++;
  const outcome = tail.then(job).catch((error: unknown) => ({ kind: 'failed' as const, error: String(error) }));
  tail = outcome.finally(() => {
    waiting--;
  });
  return outcome;
}

/** How one road names its writes: its notice line, the action the notice names, and its log lines. */
export interface WriteRoad {
  notice: string;
  action: string;
  /** The head of the log line for a write that failed or was refused, e.g. "save failed (slot 7)". */
  logHead: (ended: 'failed' | 'refused') => string;
}

/**
 * Says what became of a write where the user sees it: a failure (read as not
 * confirmed when it went out unanswered) or a refusal on the road's notice line
 * and in the log; a write that went through takes the road's notice away.
 */
export function reportWrite(outcome: ImageWriteOutcome | SlotWriteOutcome, road: WriteRoad): void {
  if (outcome.kind === 'failed') {
    logEvent(`${road.logHead('failed')}: ${outcome.error}`);
    showNotice(road.notice, failureText(road.action, outcome.error, true));
  } else if (outcome.kind === 'refused') {
    logEvent(`${road.logHead('refused')}: ${outcome.reason}`);
    showNotice(road.notice, failureText(road.action, outcome.reason));
  } else if (outcome.kind === 'written') clearNotice(road.notice);
}

/** The buffer and its facts as a whole-buffer write found them at its turn. */
export interface ReplacedBuffer {
  before: PresetImage;
  meta: BufferMeta;
}

/**
 * The image of a write that replaces the whole buffer, built when its turn
 * comes; it keeps what it replaced there, for the undo step. Nothing is
 * written while no buffer was read.
 */
export function replacingBuffer(next: () => PresetImage): {
  image: () => PresetImage | null;
  replaced: () => ReplacedBuffer | null;
} {
  let replaced: ReplacedBuffer | null = null;
  return {
    image: () => {
      if (!editState.editBuffer) return null;
      replaced = { before: editState.editBuffer.slice(), meta: bufferMeta() };
      return next();
    },
    replaced: () => replaced,
  };
}

/** A whole image for one of the pedal's preset slots. */
export interface SlotWrite {
  slot: number;
  /** As for ImageWrite: built when the write's turn comes; null skips it. */
  image: PresetImage | (() => PresetImage | null);
  /** Why the write must not go out after all when its turn comes (the text a user reads), or null. */
  refusal?: () => string | null;
}

export type SlotWriteOutcome = { kind: 'written'; image: PresetImage } | NotWritten;

async function runSlotWrite(write: SlotWrite): Promise<SlotWriteOutcome> {
  const taken = imageAtTurn(write.image, write.refusal);
  if (taken.kind !== 'ready') return taken;
  const { image } = taken;
  try {
    await invoke('preset_write', { slot: write.slot, vps: image });
  } catch (error) {
    return { kind: 'failed', error: String(error) };
  }
  return { kind: 'written', image };
}

/**
 * Queues a write into a preset slot on the same road, so a save takes the
 * sound as every write queued before it left the buffer. Nothing is re-read:
 * the edit buffer does not change. Never rejects.
 */
export function enqueueSlotWrite(write: SlotWrite): Promise<SlotWriteOutcome> {
  return enqueue(() => runSlotWrite(write));
}
