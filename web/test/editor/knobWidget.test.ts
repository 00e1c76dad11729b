import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fmtLfoRate, fmtLfoTempo } from '../../src/main/preset/formatters';
import { editState } from '../../src/main/preset/editState';
import { createKnob, setWidgetValue } from '../../src/main/editor/knobWidget';
import { sendParam } from '../../src/main/editor/liveLink';
import { matrixCellDef, type ParamDef } from '../../src/main/preset/soundParams';
import { knobWidgets } from '../../src/main/editor/widgetRegistry';
import { on } from '../../src/main/events';
import { drawOscWave } from '../../src/mirror/oscWave';
import { updateWaveCaption } from '../../src/mirror/waveCaptions';
import { allKnobDefs } from './knobFixture';

vi.mock('../../src/main/editor/liveLink', () => ({ sendParam: vi.fn(async () => undefined) }));
vi.mock('../../src/mirror/oscWave', () => ({ drawOscWave: vi.fn() }));
vi.mock('../../src/mirror/waveCaptions', () => ({ updateWaveCaption: vi.fn() }));

const send = vi.mocked(sendParam);
const wave = vi.mocked(drawOscWave);
const caption = vi.mocked(updateWaveCaption);
let removers: Array<() => void> = [];
/** Notes the user's edits and the edit-state changes the knob tells the later parts. */
function listen(edited: (id: number, before: number, after: number) => void, changed: () => void = () => {}): void {
  removers.push(
    on('paramEdited', ({ id, before, after }) => edited(id, before, after)),
    on('editChanged', changed),
  );
}
const defOf = (id: number): ParamDef => {
  const def = allKnobDefs().find((d) => d.id === id);
  if (!def) throw new Error(`no parameter ${id}`);
  return def;
};

function build(id: number): HTMLElement {
  const root = createKnob(defOf(id));
  document.body.append(root);
  return root;
}
const widget = (id: number) => knobWidgets.get(id)!;
const valueOf = (id: number): number => Number(widget(id).slider.value);
const textOf = (root: HTMLElement): string => root.querySelector('.cell-value')!.textContent ?? '';

function pointer(target: Element, type: string, clientY: number, shiftKey = false): void {
  // jsdom has no PointerEvent; the handlers read only what a MouseEvent carries.
  target.dispatchEvent(new MouseEvent(type, { clientY, shiftKey, bubbles: true, cancelable: true }));
}
function wheel(target: Element, deltaY: number, shiftKey = false): WheelEvent {
  const e = new WheelEvent('wheel', { deltaY, shiftKey, bubbles: true, cancelable: true });
  target.dispatchEvent(e);
  return e;
}

beforeEach(() => {
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
  knobWidgets.clear();
  document.body.replaceChildren();
  editState.editBuffer = null;
  send.mockClear();
  wave.mockReset();
  caption.mockReset();
});
afterEach(() => {
  vi.restoreAllMocks();
  for (const remove of removers) remove();
  removers = [];
});

describe('value texts and tooltips', () => {
  it.each([
    // id, value, value text, tooltip
    [0, 64, '64', 'SENS — drag or scroll (Shift: fine)\nvalue 64 (50%)'],
    [3, 30, '+6st', 'PITCH — drag or scroll (Shift: fine), double-click: center\nvalue +6st'],
    [86, 1, '-1 OCT', 'OCT — drag or scroll (Shift: fine)\nvalue -1 OCT'],
    [86, 9, '9', 'OCT — drag or scroll (Shift: fine)\nvalue 9'], // beyond the list
    [9, 200, '200', 'WAVE — drag or scroll (Shift: fine)\nvalue 200'],
    [9, 2, '3.TRIANGLE', 'WAVE — drag or scroll (Shift: fine)\nvalue 3.TRIANGLE'],
    [128, 1, 'ON', 'SYNC — click to toggle\nvalue ON'],
    [128, 7, '7', 'SYNC — click to toggle\nvalue 7'],
    // sub and tip joined by one space in the detail
    [39, 64, fmtLfoRate(64), `RATE — drag or scroll (Shift: fine)\nvalue ${fmtLfoRate(64)} (64 ${fmtLfoTempo(64)})`],
    [153, 1, 'GTR FAST', 'TRK WINDOW — drag or scroll (Shift: fine)\nvalue GTR FAST'],
  ])('parameter %i at %i shows %j', (id, value, text, title) => {
    const root = build(id);
    setWidgetValue(id, value, false);
    expect(textOf(root)).toBe(text);
    expect(root.title).toBe(title);
  });

  it('builds each kind with its control, and the matrix cells with their row colour and centre hint', () => {
    const pill = build(128);
    expect(pill.querySelector('.pill-switch')).not.toBeNull();
    expect(pill.querySelector('canvas')).toBeNull();

    const knob = build(17);
    const canvas = knob.querySelector<HTMLCanvasElement>('canvas.knob')!;
    expect([canvas.width, canvas.height, canvas.style.width]).toEqual([68, 68, '34px']);
    expect([...knob.children].map((c) => c.className)).toEqual(['knob', 'cell-label', 'cell-value', '']);

    const cell = createKnob(matrixCellDef(0, 0), true);
    const mini = cell.querySelector<HTMLCanvasElement>('canvas.knob')!;
    expect([mini.width, mini.style.width]).toEqual([48, '24px']);
    expect(cell.classList.contains('cell-mini')).toBe(true);
    expect(cell.querySelector('.cell-label')).toBeNull();
    expect(cell.style.getPropertyValue('--cell-accent')).toBe('#c4685c');
    setWidgetValue(62, 0, false);
    expect(textOf(cell)).toBe('-63');
    expect(cell.title).toBe('ADSR → OSC A PITCH — drag or scroll (Shift: fine), double-click: center\nvalue -63 (-100%)');
    setWidgetValue(62, 127, false);
    expect(textOf(cell)).toBe('+64');
    expect(cell.title.endsWith('value +64 (+100%)')).toBe(true);

    const lfoCell = createKnob(matrixCellDef(2, 5), true);
    expect(lfoCell.dataset.id).toBe('60');
    expect(lfoCell.style.getPropertyValue('--cell-accent')).toBe('#5fa96c');
    expect(lfoCell.title.split('\n')[0]).toBe('LFO2 → OSC B VOLUME — drag or scroll (Shift: fine)');
  });

  it('gives PLAY its icon canvas and no value text', () => {
    const root = build(7);
    expect(root.classList.contains('cell-novalue')).toBe(true);
    const icon = root.querySelector<HTMLCanvasElement>('canvas.playmode-icon')!;
    expect([icon.width, icon.height]).toEqual([32, 13]);
    expect(icon.nextElementSibling).toBe(widget(7).slider);
  });
});

describe('gestures', () => {
  it('drags 160 px over the whole range, goes on from the current value when Shift changes, and sends each new value once', () => {
    const root = build(17); // FREQ 0-127
    const canvas = root.querySelector('canvas')!;
    pointer(canvas, 'pointerdown', 500);
    pointer(canvas, 'pointermove', 420); // +63.5 → 64
    expect(valueOf(17)).toBe(64);
    pointer(canvas, 'pointermove', 420, true); // Shift pressed, no movement: no jump, no send
    expect(valueOf(17)).toBe(64);
    pointer(canvas, 'pointermove', 410, true); // 10 px fine: +1.6 → 65.1
    expect(valueOf(17)).toBe(65);
    pointer(canvas, 'pointermove', 400); // Shift released: 10 px coarse from 65.1 → 73
    expect(valueOf(17)).toBe(73);
    pointer(canvas, 'pointermove', -3000); // far beyond the window's top edge
    expect(valueOf(17)).toBe(127);
    pointer(canvas, 'pointermove', -3000, true); // Shift at the top: goes on from 127, not from far above
    pointer(canvas, 'pointermove', -2990, true); // 10 px down, fine: −1.6
    expect(valueOf(17)).toBe(125);
    pointer(canvas, 'pointerup', -2990);
    pointer(canvas, 'pointermove', 900); // no longer dragging
    expect(valueOf(17)).toBe(125);
    expect(send.mock.calls).toEqual([
      [17, 64],
      [17, 65],
      [17, 73],
      [17, 127],
      [17, 125],
    ]);
  });

  it('steps with the wheel, keeping what is left over, and prevents scrolling', () => {
    const root = build(17);
    const canvas = root.querySelector('canvas')!;
    setWidgetValue(17, 50, false);
    const first = wheel(canvas, -4);
    expect(first.defaultPrevented).toBe(true);
    wheel(canvas, -4);
    wheel(canvas, -4);
    expect(valueOf(17)).toBe(51);
    wheel(canvas, 4);
    expect(valueOf(17)).toBe(51);
    wheel(canvas, -16); // -4 left over + 16 = 12: one step
    expect(valueOf(17)).toBe(52);
    wheel(canvas, 300, true); // fine: 60 units, five steps down
    expect(valueOf(17)).toBe(47);
    expect(send.mock.calls.map((c) => c[1])).toEqual([51, 52, 47]);
  });

  it('double-click sets a bipolar knob to its centre, and sends nothing when it is there', () => {
    const root = build(10); // OSC B PITCH, centre 24
    setWidgetValue(10, 40, false);
    root.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    expect(valueOf(10)).toBe(24);
    expect(textOf(root)).toBe('0st');
    root.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    expect(send.mock.calls).toEqual([[10, 24]]);
  });

  it('toggles a pill: a stored 7 shows on and a click sets 0', () => {
    const root = build(122);
    const pill = root.querySelector('.pill-switch')!;
    setWidgetValue(122, 7, false);
    expect(pill.classList.contains('on')).toBe(true);
    pill.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    expect(pill.classList.contains('on')).toBe(false);
    pill.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    expect(send.mock.calls).toEqual([
      [122, 0],
      [122, 1],
    ]);
  });

  it('ignores every gesture while the slider is disabled', () => {
    const knob = build(3);
    const pill = build(128);
    widget(3).slider.disabled = true;
    widget(128).slider.disabled = true;
    const canvas = knob.querySelector('canvas')!;
    pointer(canvas, 'pointerdown', 500);
    pointer(canvas, 'pointermove', 300);
    const e = wheel(canvas, -120);
    expect(e.defaultPrevented).toBe(false);
    knob.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    pill.querySelector('.pill-switch')!.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    expect([valueOf(3), valueOf(128)]).toEqual([0, 0]);
    expect(send).not.toHaveBeenCalled();
  });
});

describe('a change by the user', () => {
  it('records the undo step, writes the buffer, redraws, refreshes the header, then sends', () => {
    const order: string[] = [];
    listen(
      (id, before, after) => order.push(`undo ${id} ${before}→${after}`),
      () => order.push(`header, byte ${editState.editBuffer?.[2]}`),
    );
    wave.mockImplementation((osc) => void order.push(`wave ${osc}`));
    send.mockImplementation(async (id, value) => void order.push(`send ${id} ${value}`));
    editState.editBuffer = new Array<number>(256).fill(0);
    editState.editBuffer[2] = 5;
    const root = build(2); // OSC A WAVE, a value box knob
    setWidgetValue(2, 5, false);
    order.length = 0;

    const seen: Array<string | undefined> = [];
    document.body.addEventListener(
      'input',
      (e) => seen.push((e.target as HTMLElement).closest<HTMLElement>('.cell')?.dataset.id),
      true,
    );
    wheel(root.querySelector('canvas')!, -12);
    expect(order).toEqual(['undo 2 5→6', 'wave 2', 'header, byte 6', 'send 2 6']);
    expect(seen).toEqual(['2']);
  });

  it('sends without an undo step or a buffer write while there is no buffer', () => {
    const record = vi.fn();
    listen(record);
    const root = build(0);
    wheel(root.querySelector('canvas')!, -24);
    expect(record).not.toHaveBeenCalled();
    expect(send.mock.calls).toEqual([[0, 2]]);
  });
});

describe('setWidgetValue', () => {
  it('moves the widget and flashes it, without an event, an undo step, the header or a send', () => {
    const header = vi.fn();
    const record = vi.fn();
    listen(record, header);
    editState.editBuffer = new Array<number>(256).fill(0);
    const root = build(17);
    const events = vi.fn();
    document.body.addEventListener('input', events, true);
    setWidgetValue(17, 99, true);
    expect(valueOf(17)).toBe(99);
    expect(root.classList.contains('flash')).toBe(true);
    setWidgetValue(17, 100, false);
    expect(textOf(root)).toBe('100');
    expect([events, header, record, send].map((f) => f.mock.calls.length)).toEqual([0, 0, 0, 0]);
    expect(editState.editBuffer[17]).toBe(0);
  });

  it('shows a byte beyond the widget maximum as stored while the knob stops at its end', () => {
    const root = build(9); // OSC B WAVE: 20 entries
    setWidgetValue(9, 57, false);
    expect(valueOf(9)).toBe(19);
    expect(textOf(root)).toBe('57');
    expect(() => setWidgetValue(9, Number.NaN, false)).not.toThrow();
  });

  it('does nothing for ids without a widget, such as globals and the colour bytes', () => {
    for (const id of [256, 220, 2, 16]) setWidgetValue(id, 1, true);
    expect(wave).not.toHaveBeenCalled();
    expect(caption).not.toHaveBeenCalled();
  });

  it('runs the redraws that depend on an id', () => {
    const calls: string[] = [];
    wave.mockImplementation((osc) => void calls.push(`wave ${osc}`));
    caption.mockImplementation((id) => void calls.push(`caption ${id}`));
    for (const id of [2, 5, 6, 9, 16, 17]) build(id);
    for (const id of [2, 5, 6, 9, 16, 17]) setWidgetValue(id, 1, false);
    expect(calls).toEqual(['wave 2', 'wave 2', 'wave 2', 'wave 9', 'caption filter-curve']);
  });
});
