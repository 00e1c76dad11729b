// The ENV FOLLOWER monitor: the follower's recent values scrolling left over a
// moving grid, and a meter of the newest value.

import type { TelemetryFrame } from '../main/records';
import { LEVEL_MARK } from './modMonitor';
import { telValue } from './monitorInputs';
import { mix565 } from '../main/oledColor';
import type { OledFrame } from './oledFrame';
import { MIRROR_PALETTE as P } from './palette';

const N = 128;

export interface EnvMonitorState {
  /** env / 127, a circular buffer. */
  readonly envHistory: Float32Array;
  /** Where the next value goes. */
  envIndex: number;
}

export const envMonitorState: EnvMonitorState = { envHistory: new Float32Array(N), envIndex: 0 };

export function drawEnvMonitor(frame: OledFrame, tel: TelemetryFrame): void {
  const state = envMonitorState;
  const history = state.envHistory;
  frame.clear();
  history[state.envIndex] = telValue(tel.env) / 127;
  state.envIndex = (state.envIndex + 1) % N;
  const at = state.envIndex;

  for (let k = 0; k < 4; k++) {
    const x = (((122 - at - 32 * k) % N) + N) % N;
    frame.drawFastVLine(x, 37, 34, mix565(P.GREY_DARKEST, P.GREY_DARK, (x / 127) ** 2));
  }
  const v = (i: number): number => history[(i + at) % N];
  for (let c = 6; c <= 126; c++) frame.writeLineOnePixelWidthFast(c - 6, 70 - 32 * v(c), 70 - 32 * v(c + 1), P.WHITE);

  frame.fillRect(122, 38, 6, 32, P.GREY_DARKEST);
  frame.drawFastHLine(122, 37, 6, P.GREY_DARK);
  frame.drawFastHLine(122, 70, 6, P.GREY_DARK);
  const newest = 70 - 32 * v(127);
  frame.drawLine(122, newest, 127, newest, LEVEL_MARK);
}
