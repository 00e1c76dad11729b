// Applies undo and redo steps to the pedal, one request after another. A step
// is applied only where the page's copy of the pedal's buffer still holds what
// the step left, so a change made on the pedal meanwhile is never overwritten.
import { emit } from '../events';
import { logEvent } from '../eventLog';
import { readEditBuffer } from '../editor/editBuffer';
import { untrustedRefusal } from '../editor/presetResync';
import { clearNotice } from '../notice';
import { editState, setBaseline, type BufferMeta } from '../preset/editState';
import { flashHeader } from './header';
import { enqueueImageWrite, reportWrite, type WriteRoad } from '../editor/imageWriteQueue';
import { setWidgetValue } from '../editor/knobWidget';
import { sendParam } from '../editor/liveLink';
import { undoHistory, type UndoEntry } from './undoHistory';

export type UndoDirection = 'undo' | 'redo';

/** Requests queued or running at most: the one running and three waiting. */
const UNDO_MAX_PENDING = 4;

let undoChain: Promise<void> = Promise.resolve();
let undoPending = 0;

/** Requests queued or running. */
export function pendingUndoRequests(): number {
  return undoPending;
}

/** Queues one request behind those before it; a fifth while four are outstanding is dropped. */
export function queueUndo(direction: UndoDirection): Promise<void> {
  if (undoPending >= UNDO_MAX_PENDING) return Promise.resolve();
  undoPending++;
  const run = undoChain.then(() => runUndo(direction)).catch(() => {});
  undoChain = run.finally(() => {
    undoPending--;
  });
  return undoChain;
}

/**
 * What became of a step: applied or skipped, it changes stacks ('done'); a
 * refused write keeps it on its stack ('failed'); a buffer gone or sample
 * editing begun, which clear the history anyway, leave it nowhere ('dropped').
 */
type StepResult =
  { kind: 'done' } | { kind: 'failed'; error: string } | { kind: 'refused'; reason: string } | { kind: 'dropped' };

const DONE: StepResult = { kind: 'done' };

async function applyParam(dir: string, entry: Extract<UndoEntry, { kind: 'param' }>, undo: boolean): Promise<StepResult> {
  const target = undo ? entry.before : entry.after;
  const expected = undo ? entry.after : entry.before;
  const buffer = editState.editBuffer;
  if (!buffer || buffer[entry.id] !== expected) {
    logEvent(`${dir}: id ${entry.id} は本体側で変更済みのためスキップ`);
    return DONE;
  }
  buffer[entry.id] = target;
  setWidgetValue(entry.id, target, true);
  void emit('editChanged', { wholeSound: false });
  // Through the live link, which keeps each parameter's newest value, so two
  // quick undos never lose one another's value.
  await sendParam(entry.id, target);
  logEvent(`${dir}: id ${entry.id} \u2192 ${target}`);
  return DONE;
}

function applyName(dir: string, entry: Extract<UndoEntry, { kind: 'name' }>, undo: boolean): StepResult {
  editState.pendingName = undo ? entry.before : entry.after;
  void emit('editChanged', { wholeSound: false });
  logEvent(`${dir}: name`);
  return DONE;
}

function takeMeta(meta: BufferMeta, label: string): void {
  editState.appWroteBuffer = true;
  editState.loadedLibraryFile = meta.libFile;
  editState.pendingName = meta.name;
  if (label === 'load' && meta.base) setBaseline(meta.base, meta.baseUnverified);
}

async function applyBuffer(
  dir: string,
  entry: Extract<UndoEntry, { kind: 'buffer' }>,
  undo: boolean,
  direction: UndoDirection,
): Promise<StepResult> {
  const target = undo ? entry.metaBefore : entry.metaAfter;
  let applied = 0;
  // Patched when the write's turn comes, from the buffer as the writes before it left it.
  const outcome = await enqueueImageWrite({
    image: () => {
      const buffer = editState.editBuffer;
      if (!buffer) return null;
      const patched = buffer.slice();
      applied = 0;
      for (const change of entry.diff) {
        const [expected, value] = undo ? [change.after, change.before] : [change.before, change.after];
        if (patched[change.id] === expected) {
          patched[change.id] = value;
          applied++;
        }
      }
      return applied > 0 ? patched : null;
    },
    reason: direction,
    afterWrite: () => takeMeta(target, entry.label),
  });
  if (outcome.kind === 'failed') return { kind: 'failed', error: outcome.error };
  if (outcome.kind === 'refused') return outcome;
  if (outcome.kind === 'skipped') {
    if (outcome.why === 'sample-mode' || !editState.editBuffer) return { kind: 'dropped' };
    if (editState.loadedLibraryFile === target.libFile && editState.pendingName === target.name) {
      logEvent(`${dir}: ${entry.label} は本体側で変更済みのためスキップ`);
      return DONE;
    }
    // No byte to write back, but the file and name around the sound still change.
    takeMeta(target, entry.label);
    await readEditBuffer(direction);
  }
  // The sound a failed audition write-back left out is back: what the notice line says of that is over.
  if (outcome.kind === 'written' && undo && entry.label === 'audition') clearNotice('audition');
  // The re-read redraws the header too, but a failed one must not leave the old file or name shown.
  void emit('editChanged', { wholeSound: false });
  flashHeader();
  logEvent(`${dir}: ${entry.label} (${applied}/${entry.diff.length} bytes)`);
  return DONE;
}

/** Performs one request; only queueUndo calls it. */
export async function runUndo(direction: UndoDirection): Promise<void> {
  if (!editState.editBuffer || editState.sampleMode || editState.auditioning) return;
  await emit('flushRequested');
  const undo = direction === 'undo';
  const dir = direction.toUpperCase();
  const source = undo ? undoHistory.undoStack : undoHistory.redoStack;
  const road: WriteRoad = { notice: 'undo', action: undo ? 'Undo' : 'Redo', logHead: (ended) => `${dir} ${ended}` };
  // A step checked against a copy the page cannot vouch for could write the previous sound over the pedal's.
  const refusal = untrustedRefusal();
  if (refusal) {
    reportWrite({ kind: 'refused', reason: refusal }, road);
    return;
  }
  const entry = source.pop();
  if (!entry) {
    logEvent(`${dir}: 履歴なし`);
    return;
  }
  const generation = undoHistory.generation;
  undoHistory.applyingUndo = true;
  let result: StepResult;
  try {
    if (entry.kind === 'param') result = await applyParam(dir, entry, undo);
    else if (entry.kind === 'name') result = applyName(dir, entry, undo);
    else result = await applyBuffer(dir, entry, undo, direction);
  } catch (error) {
    result = { kind: 'failed', error: String(error) };
  } finally {
    undoHistory.applyingUndo = false;
  }
  // A history cleared meanwhile (a preset change, a disconnect) takes the step with it.
  if (generation !== undoHistory.generation || result.kind === 'dropped') return;
  if (result.kind === 'done') {
    clearNotice('undo');
    (undo ? undoHistory.redoStack : undoHistory.undoStack).push(entry);
  } else {
    source.push(entry);
    reportWrite(result, road);
  }
}
