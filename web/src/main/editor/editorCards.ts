// The EDIT page's card area, built once at start-up from the parameter tables:
// the sound chain, the envelopes and LFOs, and the modulation matrix. The
// canvases made here are drawn by the mirror, which finds them by id.
import { WAVE_CAPTIONS } from '../../mirror/waveCaptions';
import { byId } from '../dom';
import { joinStartup } from '../startup';
import { createKnob } from './knobWidget';
import {
  EDIT_CARDS,
  ENVELOPE_CARDS,
  MATRIX_DESTINATIONS,
  MATRIX_SOURCES,
  matrixCellDef,
  type CardDef,
  type ParamDef,
} from '../preset/soundParams';

const DEFAULT_CANVAS_SCALE = 1.5;
const MATRIX_MONITOR = { w: 128, h: 54 } as const;
const MAX_ROW = 5;
const ONE_ROW_UP_TO = 6;

function element<K extends keyof HTMLElementTagNameMap>(tag: K, className?: string): HTMLElementTagNameMap[K] {
  const el = document.createElement(tag);
  if (className) el.className = className;
  return el;
}

/** Splits a card's parameters into knob rows: up to six in one, else near-even rows of at most five. */
export function knobRows(params: readonly ParamDef[], flat = false): ParamDef[][] {
  const n = params.length;
  if (flat || n <= ONE_ROW_UP_TO) return [params.slice()];
  const perRow = Math.ceil(n / Math.ceil(n / MAX_ROW));
  const rows: ParamDef[][] = [];
  for (let i = 0; i < n; i += perRow) rows.push(params.slice(i, i + perRow));
  return rows;
}

function cardCanvas(card: CardDef): HTMLElement | null {
  if (!card.canvas) return null;
  const { id, w, h } = card.canvas;
  const canvas = element('canvas');
  canvas.id = id;
  canvas.width = w;
  canvas.height = h;
  if (id.startsWith('osc-wave')) {
    canvas.className = 'osc-wave';
  } else {
    canvas.className = 'card-canvas';
    canvas.style.width = `${w * (card.canvasScale ?? DEFAULT_CANVAS_SCALE)}px`;
  }
  // The mirror writes a caption line above the canvases it names.
  if (!Object.prototype.hasOwnProperty.call(WAVE_CAPTIONS, id)) return canvas;
  const wrap = element('div', 'canvas-wrap');
  const caption = element('span', 'canvas-caption');
  caption.dataset.captionFor = id;
  wrap.append(caption, canvas);
  return wrap;
}

function buildCard(card: CardDef): HTMLElement {
  const root = element('div', 'card');
  const title = element('h3');
  title.textContent = card.title;
  root.append(title);

  const box = element('div', 'knob-box');
  for (const params of knobRows(card.params, card.flat)) {
    const row = element('div', 'knob-row');
    for (const def of params) row.append(createKnob(def));
    box.append(row);
  }

  const canvas = cardCanvas(card);
  if (canvas && card.sideCanvas) {
    const side = element('div', 'card-body-side');
    side.append(canvas, box);
    root.append(side);
  } else {
    if (canvas) root.append(canvas);
    root.append(box);
  }
  return root;
}

function buildModMatrix(): HTMLTableElement {
  const table = element('table');
  table.id = 'mod-matrix';
  table.createCaption().textContent = 'MOD MATRIX';
  const body = table.createTBody();

  const head = body.insertRow();
  head.append(element('th'));
  MATRIX_DESTINATIONS.forEach((name, column) => {
    const th = element('th');
    th.textContent = name;
    th.dataset.col = String(column);
    head.append(th);
  });

  const monitors = body.insertRow();
  monitors.append(element('th'));
  MATRIX_DESTINATIONS.forEach((_, column) => {
    const td = element('td', 'matrix-mon');
    td.dataset.col = String(column);
    const canvas = element('canvas');
    canvas.id = `mod-canvas-${column}`;
    canvas.width = MATRIX_MONITOR.w;
    canvas.height = MATRIX_MONITOR.h;
    td.append(canvas);
    monitors.append(td);
  });

  MATRIX_SOURCES.forEach((source, s) => {
    const row = body.insertRow();
    const th = element('th');
    th.textContent = source.name;
    row.append(th);
    MATRIX_DESTINATIONS.forEach((_, column) => {
      const td = element('td');
      td.append(createKnob(matrixCellDef(s, column), true));
      row.append(td);
    });
  });
  return table;
}

export function buildEditorCards(): void {
  const flowRow = byId('flow-row');
  const modRow = byId('mod-row');
  const matrixWrap = byId('matrix-wrap');
  if (!flowRow || !modRow || !matrixWrap) return;
  for (const card of EDIT_CARDS) {
    if (card.breakBefore) flowRow.append(element('div', 'flow-break'));
    flowRow.append(buildCard(card));
  }
  for (const card of ENVELOPE_CARDS) modRow.append(buildCard(card));
  matrixWrap.append(buildModMatrix());
}

joinStartup({ name: 'editor-cards', phase: 'build', place: 10, run: buildEditorCards });
