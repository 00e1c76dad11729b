// Makes the mirror's panels once the editor's cards (which hold most of the
// canvases) exist. Each row binds one canvas to one frame window and keeps the
// panel where its drawing looks for it; a canvas missing now stays without a
// drawing for the life of the page.

import '../styles/mirror.css';
import { joinStartup } from '../main/startup';
import { makeMirrorPanel, type MirrorPanel } from './mirrorPanel';
import { mirrorPanels } from './mirrorPanels';
import { MONITOR_PANEL_ROWS } from './monitorPanels';

export interface MirrorPanelRow {
  /** CSS selector of the canvas. */
  readonly canvas: string;
  /** Row and column of the frame at the canvas's top-left corner. */
  readonly sy: number;
  readonly sx: number;
  readonly keep: (panel: MirrorPanel) => void;
}

export const MIRROR_PANEL_ROWS: readonly MirrorPanelRow[] = [
  {
    canvas: '#scope-canvas',
    sy: 0,
    sx: 0,
    keep: (panel) => {
      mirrorPanels.scopePanel = panel;
    },
  },
  ...MONITOR_PANEL_ROWS,
];

export function initMirror(): void {
  for (const row of MIRROR_PANEL_ROWS) row.keep(makeMirrorPanel(row.canvas, row.sy, row.sx));
}

joinStartup({ name: 'mirror', phase: 'build', place: 40, run: initMirror });
