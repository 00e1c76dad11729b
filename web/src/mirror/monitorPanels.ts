// The panels of the telemetry monitors, made once at start-up from the
// canvases of the editor's cards, and the preset image they picture.

import type { MirrorPanel } from './mirrorPanel';
import { MOD_MONITOR_DESTS, ModTrace } from './modTrace';
import type { MonitorImage } from './monitorInputs';

export interface ModMonitor {
  readonly state: ModTrace;
  readonly panel: MirrorPanel;
}

export interface MonitorPanels {
  /** LFO1 and LFO2; both show the frame of the first. */
  lfoPanels: MirrorPanel[];
  /** AMP, FILTER and MOD envelope shapes. */
  adsrPanels: MirrorPanel[];
  /** One per `MOD_MONITOR_DESTS` entry, in order. */
  modMonitors: ModMonitor[];
  envPanel: MirrorPanel | null;
  filterPanel: MirrorPanel | null;
  /** The image last handed to drawAdsrShapes: the editor's buffer itself, or null. */
  monitorImage: MonitorImage | null;
}

export const monitorPanels: MonitorPanels = {
  lfoPanels: [],
  adsrPanels: [],
  modMonitors: [],
  envPanel: null,
  filterPanel: null,
  monitorImage: null,
};

/** One canvas of the mirror: its selector, the frame row and column at its top-left, and where its panel goes. */
export interface MonitorPanelRow {
  readonly canvas: string;
  readonly sy: number;
  readonly sx: number;
  readonly keep: (panel: MirrorPanel) => void;
}

const row = (canvas: string, sy: number, sx: number, keep: (panel: MirrorPanel) => void): MonitorPanelRow =>
  Object.freeze({ canvas, sy, sx, keep });

export const MONITOR_PANEL_ROWS: readonly MonitorPanelRow[] = Object.freeze([
  row('#lfo-canvas-0', 26, 0, (p) => (monitorPanels.lfoPanels[0] = p)),
  row('#lfo-canvas-1', 26, 64, (p) => (monitorPanels.lfoPanels[1] = p)),
  ...[0, 1, 2].map((n) => row(`#adsr-canvas-${n}`, 34, 0, (p) => (monitorPanels.adsrPanels[n] = p))),
  ...MOD_MONITOR_DESTS.map((dest, n) =>
    row(`#mod-canvas-${n}`, 36, 0, (panel) => (monitorPanels.modMonitors[n] = { state: new ModTrace(dest), panel })),
  ),
  row('#env-canvas', 34, 0, (p) => (monitorPanels.envPanel = p)),
  row('#filter-curve', 36, 0, (p) => (monitorPanels.filterPanel = p)),
]);
