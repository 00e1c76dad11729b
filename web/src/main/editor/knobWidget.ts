// One widget per sound parameter: a knob on a canvas, a two-position pill or a
// small matrix knob. Its hidden range input holds the value; a user change
// goes into the edit buffer, the undo history, the header and the pedal, a
// change from outside (setWidgetValue) only moves the widget.
import { drawOscWave } from '../../mirror/oscWave';
import { updateWaveCaption } from '../../mirror/waveCaptions';
import { emit } from '../events';
import { editState } from '../preset/editState';
import { drawKnob, drawPlayModeIcon, knobAccent } from './knobDrawing';
import { clampToWidget, dragMove, startDrag, wheelStep, type DragState } from './knobGestures';
import { knobTitle } from './knobTitle';
import { sendParam } from './liveLink';
import { formatValue, widgetKind, widgetMax, type ParamDef } from '../preset/soundParams';
import { knobWidgets, type KnobWidget } from './widgetRegistry';
import { applySyncSwaps, applyWaveGroupVisibility, SYNC_SWAP_TRIGGERS } from './widgetVisibility';

const PLAY_ID = 7;
const KNOB_PX = { full: { drawn: 68, shown: 34 }, mini: { drawn: 48, shown: 24 } } as const;
const PLAY_ICON_W = 32;
const PLAY_ICON_H = 13;

/**
 * What else must be redrawn after the values of these ids changed. Each
 * redraw runs once however many of its ids changed, in a fixed order.
 */
function runDependentRedraws(ids: Iterable<number>): void {
  let waveGroup = false;
  let oscA = false;
  let oscB = false;
  let filterCaption = false;
  let syncSwaps = false;
  for (const id of ids) {
    if (id === 2) waveGroup = true;
    if (id === 2 || id === 5 || id === 6) oscA = true;
    if (id === 9) oscB = true;
    if (id === 16) filterCaption = true;
    if (SYNC_SWAP_TRIGGERS.includes(id)) syncSwaps = true;
  }
  if (waveGroup) applyWaveGroupVisibility();
  if (oscA) drawOscWave(2);
  if (oscB) drawOscWave(9);
  if (filterCaption) updateWaveCaption('filter-curve');
  if (syncSwaps) applySyncSwaps();
}

/** Restarts a flash even when the previous one is still running. */
function restartFlash(el: HTMLElement): void {
  el.classList.remove('flash');
  void el.offsetWidth;
  el.classList.add('flash');
}

function element<K extends keyof HTMLElementTagNameMap>(tag: K, className: string): HTMLElementTagNameMap[K] {
  const el = document.createElement(tag);
  el.className = className;
  return el;
}

function knobCanvas(mini: boolean): HTMLCanvasElement {
  const size = mini ? KNOB_PX.mini : KNOB_PX.full;
  const canvas = element('canvas', 'knob');
  canvas.width = size.drawn;
  canvas.height = size.drawn;
  canvas.style.width = `${size.shown}px`;
  canvas.style.height = `${size.shown}px`;
  return canvas;
}

/** Builds the widget of a parameter, registers it in knobWidgets and draws it once. */
export function createKnob(def: ParamDef, mini = false): HTMLElement {
  const max = widgetMax(def);
  const isPill = widgetKind(def, mini) === 'pill';

  const root = element('div', 'cell');
  if (mini) root.classList.add('cell-mini');
  if (def.hideValue) root.classList.add('cell-novalue');
  root.dataset.id = String(def.id);
  root.style.setProperty('--cell-accent', knobAccent(def));
  root.title = knobTitle(def, isPill, 0);

  const slider = document.createElement('input');
  slider.type = 'range';
  slider.min = '0';
  slider.max = String(max);
  slider.step = '1';
  slider.value = '0';
  slider.hidden = true;
  const valueText = element('div', 'cell-value');
  valueText.textContent = '—';

  /** Takes a value asked for by a gesture; an unchanged value does nothing at all. */
  const request = (value: number): void => {
    const next = clampToWidget(value, max);
    if (next === Number(slider.value)) return;
    slider.value = String(next);
    slider.dispatchEvent(new Event('input', { bubbles: true }));
  };

  let control: HTMLElement;
  let drawControl: () => void;
  if (isPill) {
    const wrap = element('div', 'pill-wrap');
    const pill = element('div', 'pill-switch');
    pill.append(element('div', 'pill-thumb'));
    wrap.append(pill);
    pill.addEventListener('click', () => {
      if (!slider.disabled) request(Number(slider.value) !== 0 ? 0 : 1);
    });
    control = wrap;
    drawControl = () => pill.classList.toggle('on', Number(slider.value) !== 0);
  } else {
    const canvas = knobCanvas(mini);
    bindKnobGestures(canvas, slider, max, request);
    control = canvas;
    drawControl = () => drawKnob(canvas, def, slider);
  }

  root.append(control);
  if (!mini) {
    const label = element('div', 'cell-label');
    label.textContent = def.label;
    root.append(label);
  }
  root.append(valueText);

  let draw = drawControl;
  if (def.id === PLAY_ID && !mini) {
    root.classList.add('cell-novalue');
    const icon = element('canvas', 'playmode-icon');
    icon.width = PLAY_ICON_W;
    icon.height = PLAY_ICON_H;
    root.append(icon);
    draw = () => {
      drawControl();
      drawPlayModeIcon(icon, Number(slider.value));
    };
  }
  root.append(slider);

  const setText = (value: number): void => {
    valueText.textContent = formatValue(def, value);
    root.title = knobTitle(def, isPill, value);
  };

  slider.addEventListener('input', () => {
    const value = Number(slider.value);
    setText(value);
    draw();
    const buffer = editState.editBuffer;
    if (buffer && def.id < 256) {
      void emit('paramEdited', { id: def.id, before: buffer[def.id] ?? 0, after: value });
      buffer[def.id] = value;
    }
    runDependentRedraws([def.id]);
    void emit('editChanged', { wholeSound: false });
    void sendParam(def.id, value);
  });
  if (def.center !== undefined) {
    const center = def.center;
    root.addEventListener('dblclick', () => {
      if (!slider.disabled) request(center);
    });
  }

  knobWidgets.set(def.id, { def, root, slider, setText, draw });
  draw();
  return root;
}

/** Drag (Shift for fine) and wheel on a knob's canvas. */
function bindKnobGestures(
  canvas: HTMLCanvasElement,
  slider: HTMLInputElement,
  max: number,
  request: (value: number) => void,
): void {
  let drag: DragState | null = null;
  let wheelRest = 0;

  canvas.addEventListener('pointerdown', (e) => {
    if (slider.disabled) return;
    drag = startDrag(e.clientY, Number(slider.value), e.shiftKey);
    canvas.setPointerCapture?.(e.pointerId);
    e.preventDefault();
  });
  canvas.addEventListener('pointermove', (e) => {
    if (!drag || slider.disabled) return;
    const move = dragMove(drag, e.clientY, max, e.shiftKey);
    drag = move.drag;
    request(move.target);
  });
  const end = (): void => {
    drag = null;
  };
  canvas.addEventListener('pointerup', end);
  canvas.addEventListener('pointercancel', end);
  canvas.addEventListener(
    'wheel',
    (e) => {
      if (slider.disabled) return;
      e.preventDefault();
      const { steps, rest } = wheelStep(wheelRest, e.deltaY, e.shiftKey);
      wheelRest = rest;
      if (steps !== 0) request(Number(slider.value) + steps);
    },
    { passive: false },
  );
}

function moveWidget(widget: KnobWidget, value: number, flash: boolean): void {
  widget.slider.value = String(value);
  widget.setText(value);
  widget.draw();
  if (flash) restartFlash(widget.root);
}

/** Moves a widget from outside: no event, no undo step, no send. */
export function setWidgetValue(id: number, value: number, flash: boolean): void {
  const widget = knobWidgets.get(id);
  if (!widget) return;
  moveWidget(widget, value, flash);
  runDependentRedraws([id]);
}

/**
 * setWidgetValue for every widget, without a flash; the redraws that depend on
 * the values run once at the end instead of once per value.
 */
export function setAllWidgetValues(valueOf: (id: number) => number): void {
  for (const [id, widget] of knobWidgets) moveWidget(widget, valueOf(id), false);
  runDependentRedraws(knobWidgets.keys());
}
