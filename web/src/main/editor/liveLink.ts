// The page's side of the live parameter link: values sent while a control
// moves, one request in flight, and the record that tells the pedal's echo of
// them from its own reports.
import { invoke } from '../bridge';
import { logEvent } from '../eventLog';
import { clearNotice, failureText, showNotice } from '../notice';
import type { ParamValue } from '../records';
import { editState } from '../preset/editState';
import { GLOBAL_PARAM_BASE, isByteValue } from '../preset/presetImage';
import { markSoundUnconfirmed, paramRequestEnded, paramSending, takeEcho } from '../preset/soundModel';

/** The most pairs one `param_set` request carries. */
const PARAM_SET_MAX_PAIRS = 19;
/** The pedal's two global settings follow the image bytes. */
const LAST_PARAM_ID = GLOBAL_PARAM_BASE + 1;

export interface LiveLinkState {
  /** A `param_set` of sendParam is in flight. */
  paramSendBusy: boolean;
  /**
   * The newest value of each parameter changed while a request is in flight,
   * in the order the parameters first changed. Each parameter keeps its own
   * place, so a change of one never drops the waiting value of another.
   */
  pendingParams: Map<number, number>;
  /** Counts for the developer tools and the link's benchmark. */
  stats: { requestsSent: number; inFlight: number; mostInFlight: number };
}

export const liveLink: LiveLinkState = {
  paramSendBusy: false,
  pendingParams: new Map(),
  stats: { requestsSent: 0, inFlight: 0, mostInFlight: 0 },
};

export function isParamId(id: unknown): id is number {
  return Number.isInteger(id) && (id as number) >= 0 && (id as number) <= LAST_PARAM_ID;
}

/**
 * Sends values as one `param_set`, each expected back as an echo; rejects as
 * `invoke` does once every value's request has ended.
 */
export async function setParams(params: ParamValue[]): Promise<void> {
  for (const { id, value } of params) paramSending(id, value);
  try {
    await invoke('param_set', { params });
  } finally {
    for (const { id, value } of params) paramRequestEnded(id, value);
  }
}

/**
 * The pedal's report repeats a value this page sent for that id and whose
 * echo has not come yet: still in flight, or answered less than
 * ECHO_WINDOW_MS ago. Any of the values in flight counts, not only the last,
 * so an older echo never moves a knob off a newer value; each echo is taken
 * once.
 */
export function isOwnEcho(entry: ParamValue): boolean {
  return takeEcho(entry.id, entry.value);
}

/** Takes up to one request's worth of waiting values, oldest change first. */
function takePending(): ParamValue[] {
  const batch: ParamValue[] = [];
  for (const [id, value] of liveLink.pendingParams) {
    if (batch.length === PARAM_SET_MAX_PAIRS) break;
    batch.push({ id, value });
  }
  for (const { id } of batch) liveLink.pendingParams.delete(id);
  return batch;
}

/**
 * Sends one parameter value with at most one request in flight. While one is,
 * the value waits beside the newest values of the other changed parameters,
 * and the next request carries them all. Resolves when the sending it started
 * has ended, or at once when it only queued the value or refused.
 */
export async function sendParam(id: number, value: number): Promise<void> {
  if (editState.sampleMode) return;
  if (!isParamId(id) || !isByteValue(value)) {
    logEvent(`param_set refused: id ${String(id)} value ${String(value)} is out of range`);
    return;
  }
  if (liveLink.paramSendBusy) {
    liveLink.pendingParams.set(id, value);
    return;
  }
  liveLink.paramSendBusy = true;
  let batch: ParamValue[] = [{ id, value }];
  try {
    while (batch.length > 0) {
      const { stats } = liveLink;
      stats.requestsSent++;
      stats.inFlight++;
      stats.mostInFlight = Math.max(stats.mostInFlight, stats.inFlight);
      try {
        await setParams(batch);
        clearNotice('param-set');
        const buffer = editState.editBuffer;
        for (const pair of batch) {
          // A newer value waiting for the next request is what the page already shows.
          if (buffer && pair.id < GLOBAL_PARAM_BASE && !liveLink.pendingParams.has(pair.id)) {
            buffer[pair.id] = pair.value;
          }
        }
      } catch (error) {
        // The page already shows the value the pedal may not hold: read what it holds.
        logEvent(`param_set (cell) failed: ${String(error)}`);
        showNotice('param-set', failureText('Parameter change', error, true));
        if (editState.editBuffer) markSoundUnconfirmed();
      } finally {
        stats.inFlight--;
      }
      // Nothing goes into the buffer while the pedal edits samples; its exit re-reads anyway.
      if (editState.sampleMode) liveLink.pendingParams.clear();
      batch = takePending();
    }
  } finally {
    liveLink.paramSendBusy = false;
  }
}
