// Hands each telemetry frame to the monitors on the editor's cards and keeps
// the preset image they picture. A monitor whose picture would not change is
// neither drawn nor copied to its canvas; the canvas keeps its last picture.

import type { PresetImage } from '../main/preset/presetImage';
import type { TelemetryFrame } from '../main/records';
import { drawAdsrShape } from './adsrShape';
import { drawEnvMonitor } from './envMonitor';
import { drawFilterMonitor, drawVowelLabels, filterModulation, FIRST_FORMANT_TYPE } from './filterMonitor';
import { drawHardsyncMonitor, HARDSYNC_BASE, hardsyncRatio } from './hardsyncMonitor';
import { InputMemo } from './inputMemo';
import { lfoWaves, LFO_SHAPES, paintLfoMonitor, pushLfoValues } from './lfoMonitor';
import type { MirrorPanel } from './mirrorPanel';
import { drawModMonitor } from './modMonitor';
import { monitorPanels } from './monitorPanels';
import { bipolarByte, imageByte, telValue, type MonitorImage } from './monitorInputs';
import { drawMorphMonitor, MORPH_BASE, morphPosition } from './morphMonitor';
import { MIRROR_PALETTE as P } from './palette';

const FILTER_BASE = 78;

/** The inputs each panel was last drawn from; a new panel starts without any. */
const memos = new WeakMap<MirrorPanel, InputMemo>();
const MEMO_SIZE = 7;

function memoOf(panel: MirrorPanel): InputMemo {
  let memo = memos.get(panel);
  if (!memo) {
    memo = new InputMemo(MEMO_SIZE);
    memos.set(panel, memo);
  }
  return memo;
}

/** Bumped whenever an LFO history changed, so a history picture redraws exactly then. */
const lfoHistoryVersion = [0, 0];

type DrawnPanel = MirrorPanel & { ctx: CanvasRenderingContext2D };

const hasContext = (panel: MirrorPanel | null | undefined): panel is DrawnPanel => !!panel?.ctx;

function blit(panel: DrawnPanel, frameOf: MirrorPanel = panel): void {
  frameOf.oled.blit(panel.ctx, panel.sy, panel.sx);
}

function filterChanged(memo: InputMemo, image: MonitorImage | null, tel: TelemetryFrame): boolean {
  memo.begin().put(image ? 1 : 0);
  if (image) {
    memo.put(imageByte(image, 16)).put(imageByte(image, 17)).put(imageByte(image, 18)).put(imageByte(image, 92));
    memo.put(bipolarByte(image, 19)).put(filterModulation(image, tel));
  }
  return memo.changed();
}

function drawFilterPanel(
  panel: DrawnPanel,
  image: MonitorImage | null,
  tel: TelemetryFrame,
  colour: number,
  markers: boolean,
): void {
  const type = drawFilterMonitor(panel.oled, image, tel, colour, markers);
  blit(panel);
  if (type >= FIRST_FORMANT_TYPE) drawVowelLabels(panel);
}

function drawLfoPanels(image: MonitorImage | null, tel: TelemetryFrame): void {
  const panels = monitorPanels.lfoPanels;
  if (!panels.some(hasContext)) return;
  const changed = pushLfoValues(tel);
  if (changed & 1) lfoHistoryVersion[0]++;
  if (changed & 2) lfoHistoryVersion[1]++;
  const [w1, w2] = lfoWaves(image);
  const fixed1 = w1 < LFO_SHAPES.length;
  const fixed2 = w2 < LFO_SHAPES.length;
  const first = panels[0];
  const memo = memoOf(first).begin().put(w1).put(w2);
  memo.put(fixed1 ? telValue(tel.lfo1_phase) : -1 - lfoHistoryVersion[0]);
  memo.put(fixed2 ? telValue(tel.lfo2_phase) : -1 - lfoHistoryVersion[1]);
  if (!memo.changed()) return;
  paintLfoMonitor(first.oled, image, tel);
  for (const panel of panels) if (hasContext(panel)) blit(panel, first);
}

function drawMatrix(image: MonitorImage | null, tel: TelemetryFrame): void {
  const monitors = monitorPanels.modMonitors;
  for (let n = 0; n < monitors.length; n++) {
    const { state, panel } = monitors[n];
    if (!hasContext(panel)) continue;
    const memo = memoOf(panel);
    switch (state.dest.base) {
      case HARDSYNC_BASE:
        memo.begin().put(image ? 1 : 0);
        if (image) memo.put(imageByte(image, 2)).put(imageByte(image, 5)).put(hardsyncRatio(image, tel));
        if (memo.changed()) {
          drawHardsyncMonitor(panel.oled, image, tel);
          blit(panel);
        }
        break;
      case MORPH_BASE:
        memo.begin().put(image ? 1 : 0);
        if (image) memo.put(imageByte(image, 2)).put(imageByte(image, 6)).put(morphPosition(image, tel));
        if (memo.changed()) {
          drawMorphMonitor(panel.oled, image, tel);
          blit(panel);
        }
        break;
      case FILTER_BASE:
        if (filterChanged(memo, image, tel)) drawFilterPanel(panel, image, tel, P.GREY_DARK, false);
        break;
      default:
        // A trace scrolls with every frame; only a monitor without an image stays still.
        if (image) memo.forget();
        else if (!memo.begin().put(0).changed()) break;
        drawModMonitor(panel.oled, image, state, tel);
        blit(panel);
    }
  }
}

export function onTelemFrame(tel: TelemetryFrame): void {
  const image = monitorPanels.monitorImage;
  drawLfoPanels(image, tel);
  drawMatrix(image, tel);
  const filter = monitorPanels.filterPanel;
  if (hasContext(filter) && filterChanged(memoOf(filter), image, tel)) {
    drawFilterPanel(filter, image, tel, P.OLIVE, true);
  }
  const env = monitorPanels.envPanel;
  if (hasContext(env)) {
    drawEnvMonitor(env.oled, tel);
    blit(env);
  }
  redrawAdsrShapes();
}

/** Redraws the three envelope shapes from the monitor image, each only when its four bytes changed. */
function redrawAdsrShapes(): void {
  const image = monitorPanels.monitorImage;
  const panels = monitorPanels.adsrPanels;
  for (let n = 0; n < panels.length; n++) {
    const panel = panels[n];
    if (!hasContext(panel)) continue;
    const memo = memoOf(panel)
      .begin()
      .put(image ? 1 : 0);
    if (image) for (let i = 42 + 4 * n; i < 46 + 4 * n; i++) memo.put(imageByte(image, i));
    if (!memo.changed()) continue;
    drawAdsrShape(panel.oled, image, n);
    blit(panel);
  }
}

/** Takes the editor's buffer itself (or null) as the image every monitor pictures. */
export function drawAdsrShapes(image: PresetImage | null): void {
  monitorPanels.monitorImage = image;
  redrawAdsrShapes();
}

/** Restarts every matrix trace at the right edge. */
export function resetModMonitors(): void {
  for (const { state } of monitorPanels.modMonitors) state.reset();
}
