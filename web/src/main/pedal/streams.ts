// The pedal's two live streams, which of them are on, and the watchdog that
// subscribes a stream again when its frames stop (as after the computer slept).
import { invoke } from '../bridge';
import { byId } from '../dom';
import { logEvent } from '../eventLog';

export const STREAM_ID_VIZ = 0;
export const STREAM_ID_TELEMETRY = 2;
export const STREAM_WATCHDOG_TICK_MS = 1000;
export const STREAM_STALL_MS = 10_000;

export interface StreamState {
  /** The stream was last switched on successfully and not off or stopped since. */
  vizSubscribed: boolean;
  telemSubscribed: boolean;
  /** Last frame, last successful switch, watchdog start or resubscription. */
  lastVizFrameAt: number;
  lastTelemFrameAt: number;
  /** Frames since the last connect or the last switching-on of that stream. */
  vizFrameCount: number;
  telemFrameCount: number;
  streamWatchdogTimer: ReturnType<typeof setInterval> | null;
}

export const streamState: StreamState = {
  vizSubscribed: false,
  telemSubscribed: false,
  lastVizFrameAt: 0,
  lastTelemFrameAt: 0,
  vizFrameCount: 0,
  telemFrameCount: 0,
  streamWatchdogTimer: null,
};

function now(): number {
  return performance.now();
}

/** The drawer's rate divider as one byte; anything unreadable is 0. */
export function vizRateDiv(): number {
  const input = byId<HTMLInputElement>('viz-rate-div');
  // Bitwise masking turns NaN and infinities into 0 and drops a fraction.
  return Number(input?.value ?? '') & 0xff;
}

export async function subscribeViz(enable: boolean): Promise<void> {
  const rateDiv = enable ? vizRateDiv() : 0;
  try {
    await invoke('stream_subscribe', { streamId: STREAM_ID_VIZ, enable, rateDiv });
  } catch (error) {
    logEvent(`stream_subscribe failed: ${String(error)}`);
    return;
  }
  streamState.vizSubscribed = enable;
  streamState.lastVizFrameAt = now();
  logEvent(`STREAM_SUBSCRIBE viz ${enable ? `ON (rate_div=${rateDiv})` : 'OFF'} OK`);
  if (enable) streamState.vizFrameCount = 0;
}

export async function subscribeTelemetry(enable: boolean): Promise<void> {
  try {
    await invoke('stream_subscribe', { streamId: STREAM_ID_TELEMETRY, enable, rateDiv: 0 });
  } catch (error) {
    logEvent(`stream_subscribe (telemetry) failed: ${String(error)}`);
    return;
  }
  streamState.telemSubscribed = enable;
  streamState.lastTelemFrameAt = now();
  logEvent(`STREAM_SUBSCRIBE telemetry ${enable ? 'ON' : 'OFF'} OK`);
  if (enable) streamState.telemFrameCount = 0;
}

// The stamp moves before the resubscription is sent, so a stream gets one
// attempt per stall period whether that attempt succeeds or not.
function watchdogTick(): void {
  if (streamState.vizSubscribed && now() - streamState.lastVizFrameAt >= STREAM_STALL_MS) {
    streamState.lastVizFrameAt = now();
    logEvent('viz ストリーム停滞を検出(スリープ復帰?)→ 自動で再購読');
    void subscribeViz(true);
  }
  if (streamState.telemSubscribed && now() - streamState.lastTelemFrameAt >= STREAM_STALL_MS) {
    streamState.lastTelemFrameAt = now();
    logEvent('telemetry ストリーム停滞を検出(スリープ復帰?)→ 自動で再購読');
    void subscribeTelemetry(true);
  }
}

export function startStreamWatchdog(): void {
  if (streamState.streamWatchdogTimer !== null) clearInterval(streamState.streamWatchdogTimer);
  streamState.lastVizFrameAt = streamState.lastTelemFrameAt = now();
  streamState.streamWatchdogTimer = setInterval(watchdogTick, STREAM_WATCHDOG_TICK_MS);
}

/** Stops watching and forgets both marks; sends nothing to the pedal. */
export function stopStreamWatchdog(): void {
  if (streamState.streamWatchdogTimer !== null) {
    clearInterval(streamState.streamWatchdogTimer);
    streamState.streamWatchdogTimer = null;
  }
  streamState.vizSubscribed = false;
  streamState.telemSubscribed = false;
}

/** Asks the pedal to stop both streams; a refusal leaves that stream's mark. */
export async function switchStreamsOff(): Promise<void> {
  try {
    await invoke('stream_subscribe', { streamId: STREAM_ID_VIZ, enable: false, rateDiv: 0 });
    streamState.vizSubscribed = false;
  } catch {
    // the connection may already be gone
  }
  try {
    await invoke('stream_subscribe', { streamId: STREAM_ID_TELEMETRY, enable: false, rateDiv: 0 });
    streamState.telemSubscribed = false;
  } catch {
    // likewise
  }
}

/** A connect starts both counters afresh. */
export function resetFrameCounts(): void {
  streamState.vizFrameCount = 0;
  streamState.telemFrameCount = 0;
}

export interface VizFrameSummary {
  viz_type: number;
  engage_level: number;
  rms: number;
}

/** Counts a scope frame, stamps its arrival and shows the count in the drawer. */
export function countVizFrame(frame: VizFrameSummary): void {
  streamState.vizFrameCount += 1;
  streamState.lastVizFrameAt = now();
  const counter = byId('viz-count');
  if (counter) {
    counter.textContent = `${streamState.vizFrameCount} (type=${frame.viz_type}, engage=${frame.engage_level}, rms=${frame.rms})`;
  }
}

export function countTelemFrame(): void {
  streamState.telemFrameCount += 1;
  streamState.lastTelemFrameAt = now();
  const counter = byId('telem-count');
  if (counter) counter.textContent = `telem: ${streamState.telemFrameCount}`;
}

export function bindStreamButtons(): void {
  byId('viz-on')?.addEventListener('click', () => void subscribeViz(true));
  byId('viz-off')?.addEventListener('click', () => void subscribeViz(false));
}
