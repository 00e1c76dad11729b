// The EDIT page's undo history: what the user changed, in steps that undo
// and redo can apply to the pedal later. Recording only; applying the steps
// is undoRun's.
import { on } from '../events';
import { bufferMeta, soundUnsaved, type BufferMeta } from '../preset/editState';
import { PRESET_SIZE } from '../preset/presetImage';

export const UNDO_DEPTH = 100;
/** Knob moves (and name keystrokes) closer together than this are one step. */
export const UNDO_MERGE_MS = 800;
/** Quick-field writes of the same bytes closer together than this are one step. */
export const QUICK_MERGE_MS = 2000;

/** What wrote the image; 'audition' is the pedal's sound kept over the user's after an audition. */
export type BufferLabel = 'quick' | 'apply' | 'load' | 'default' | 'audition';

/**
 * Writers that put another whole sound in place of the one before, which
 * their step keeps. Quick fields and Apply edit the sound the user holds.
 */
const REPLACES_SOUND: ReadonlySet<BufferLabel> = new Set<BufferLabel>(['load', 'default', 'audition']);

export interface ByteChange {
  id: number;
  before: number;
  after: number;
}

export type UndoEntry =
  | { kind: 'param'; id: number; before: number; after: number; at: number }
  | { kind: 'name'; before: string | null; after: string | null; at: number }
  | {
      kind: 'buffer';
      label: BufferLabel;
      diff: ByteChange[];
      metaBefore: BufferMeta;
      metaAfter: BufferMeta;
      /** The sound the step brings back was stored nowhere when another took its place. */
      keepsUnsaved: boolean;
      at: number;
    };

export interface UndoHistory {
  undoStack: UndoEntry[];
  redoStack: UndoEntry[];
  /** Set while a step is applied, so its own sends and writes record nothing. */
  applyingUndo: boolean;
  /** Counts the clearings, so a request that outlives one drops its step instead of keeping it. */
  generation: number;
}

export const undoHistory: UndoHistory = {
  undoStack: [],
  redoStack: [],
  applyingUndo: false,
  generation: 0,
};

function now(): number {
  return performance.now();
}

function newest(): UndoEntry | undefined {
  return undoHistory.undoStack[undoHistory.undoStack.length - 1];
}

function pushUndo(entry: UndoEntry): void {
  const { undoStack } = undoHistory;
  undoStack.push(entry);
  if (undoStack.length > UNDO_DEPTH) undoStack.shift();
  undoHistory.redoStack.length = 0;
}

/** A knob's move, told before the knob writes the buffer. */
export function recordParamEdit(id: number, before: number, after: number): void {
  if (undoHistory.applyingUndo || before === after) return;
  const top = newest();
  const at = now();
  if (top?.kind === 'param' && top.id === id && at - top.at < UNDO_MERGE_MS) {
    top.after = after;
    top.at = at;
    undoHistory.redoStack.length = 0;
    if (top.before === top.after) undoHistory.undoStack.pop();
    return;
  }
  pushUndo({ kind: 'param', id, before, after, at });
}

/** A change of the name typed into the header (pending names, null for none). */
export function recordNameEdit(before: string | null, after: string | null): void {
  if (undoHistory.applyingUndo || before === after) return;
  const top = newest();
  const at = now();
  if (top?.kind === 'name' && at - top.at < UNDO_MERGE_MS) {
    top.after = after;
    top.at = at;
    undoHistory.redoStack.length = 0;
    if (top.before === top.after) undoHistory.undoStack.pop();
    return;
  }
  pushUndo({ kind: 'name', before, after, at });
}

function sameIds(a: ByteChange[], b: ByteChange[]): boolean {
  return a.length === b.length && a.every((change, i) => change.id === b[i]!.id);
}

/**
 * A whole image the pedal took, told after the write. Without `metaBefore`
 * the facts around the buffer are taken as they are now (the writer did not
 * change them); its baseline tells whether the sound replaced was saved.
 */
export function recordBufferEdit(
  label: BufferLabel,
  oldImage: ArrayLike<number>,
  newImage: ArrayLike<number>,
  metaBefore?: BufferMeta,
): void {
  if (undoHistory.applyingUndo) return;
  const diff: ByteChange[] = [];
  for (let id = 0; id < PRESET_SIZE; id++) {
    const before = oldImage[id] ?? 0;
    const after = newImage[id] ?? 0;
    if (before !== after) diff.push({ id, before, after });
  }
  const metaAfter = bufferMeta();
  const from = metaBefore ?? bufferMeta();
  if (diff.length === 0 && from.libFile === metaAfter.libFile && from.name === metaAfter.name) return;

  const top = newest();
  const at = now();
  if (
    label === 'quick' &&
    top?.kind === 'buffer' &&
    top.label === 'quick' &&
    at - top.at < QUICK_MERGE_MS &&
    sameIds(top.diff, diff)
  ) {
    top.diff.forEach((change, i) => {
      change.after = diff[i]!.after;
    });
    top.metaAfter = metaAfter;
    top.at = at;
    undoHistory.redoStack.length = 0;
    return;
  }
  const keepsUnsaved = REPLACES_SOUND.has(label) && soundUnsaved(oldImage, from);
  pushUndo({ kind: 'buffer', label, diff, metaBefore: from, metaAfter, keepsUnsaved, at });
}

/** An undo would bring back a whole sound that no slot or library file stores. */
export function keepsUnsavedSound(): boolean {
  return undoHistory.undoStack.some((step) => step.kind === 'buffer' && step.keepsUnsaved);
}

/** Forgets both stacks: the buffer was rebased, the connection ended, or sample editing began. */
export function clearUndoHistory(): void {
  undoHistory.undoStack.length = 0;
  undoHistory.redoStack.length = 0;
  undoHistory.generation++;
}

on('paramEdited', ({ id, before, after }) => recordParamEdit(id, before, after));
on('bufferRead', ({ rebased }) => {
  if (rebased) clearUndoHistory();
});
on('connectionEnded', clearUndoHistory);
