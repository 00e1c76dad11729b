import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { buildEditorCards, knobRows } from '../../src/main/editor/editorCards';
import { editState } from '../../src/main/preset/editState';
import { sendParam } from '../../src/main/editor/liveLink';
import { refreshEditor } from '../../src/main/editor/refreshEditor';
import type { ParamDef } from '../../src/main/preset/soundParams';
import { knobWidgets } from '../../src/main/editor/widgetRegistry';
import { on } from '../../src/main/events';
import { drawOscWave } from '../../src/mirror/oscWave';
import { updateWaveCaption } from '../../src/mirror/waveCaptions';
import { allKnobDefs } from './knobFixture';
import { el, loadPage } from '../support';

vi.mock('../../src/main/editor/liveLink', () => ({ sendParam: vi.fn(async () => undefined) }));
vi.mock('../../src/mirror/oscWave', () => ({ drawOscWave: vi.fn() }));
vi.mock('../../src/mirror/waveCaptions', async (original) => ({
  ...(await original<typeof import('../../src/mirror/waveCaptions')>()),
  updateWaveCaption: vi.fn(),
}));

const wave = vi.mocked(drawOscWave);
const caption = vi.mocked(updateWaveCaption);
let removers: Array<() => void> = [];

const shown = (id: number): boolean => !knobWidgets.get(id)!.root.hidden;
const enabled = (id: number): boolean => !knobWidgets.get(id)!.slider.disabled;
const cardByTitle = (title: string): HTMLElement =>
  [...document.querySelectorAll<HTMLElement>('.card')].find((c) => c.querySelector('h3')?.textContent === title)!;
const rowSizes = (title: string): number[] =>
  [...cardByTitle(title).querySelectorAll('.knob-row')].map((row) => row.children.length);
const valueText = (id: number): string => knobWidgets.get(id)!.root.querySelector('.cell-value')!.textContent ?? '';

function imageWith(bytes: Record<number, number>): number[] {
  const image = new Array<number>(256).fill(0);
  for (const [id, value] of Object.entries(bytes)) image[Number(id)] = value;
  return image;
}

beforeEach(() => {
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
  loadPage();
  knobWidgets.clear();
  editState.editBuffer = null;
  buildEditorCards();
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.mocked(sendParam).mockClear();
  wave.mockReset();
  caption.mockReset();
  for (const remove of removers) remove();
  removers = [];
});

describe('the card area', () => {
  it('builds one widget per parameter in table order, then the matrix row by row', () => {
    expect([...knobWidgets.keys()]).toEqual(allKnobDefs().map((d: ParamDef) => d.id));
    expect(el('flow-row').querySelectorAll('.cell')).toHaveLength(48);
    expect(el('mod-row').querySelectorAll('.cell')).toHaveLength(26);
    expect(el('matrix-wrap').querySelectorAll('.cell.cell-mini')).toHaveLength(28);
  });

  it('lays the knobs out in rows, and breaks the first card row before DIST', () => {
    expect(rowSizes('FILTER')).toEqual([4, 4]);
    expect(rowSizes('DELAY')).toEqual([8]);
    expect(rowSizes('OSC A')).toEqual([6]);
    expect(rowSizes('LFO1')).toEqual([5]);
    const flow = [...el('flow-row').children].map((c) =>
      c.className === 'flow-break' ? '|' : c.querySelector('h3')?.textContent,
    );
    expect(flow.slice(4, 7)).toEqual(['FILTER', '|', 'DIST']);
    expect(flow.filter((t) => t === '|')).toHaveLength(1);

    const sizes = (n: number) => knobRows(Array.from({ length: n }, (_, id) => ({ id, label: '' }))).map((r) => r.length);
    expect([6, 7, 8, 11, 13].map(sizes)).toEqual([[6], [4, 3], [4, 4], [4, 4, 3], [5, 5, 3]]);
  });

  it('creates the canvases the mirror draws on, with captions for the waves and the filter', () => {
    const canvas = (id: string) => el<HTMLCanvasElement>(id);
    const sizes = Object.fromEntries(
      ['osc-wave-a', 'osc-wave-b', 'filter-curve', 'adsr-canvas-2', 'lfo-canvas-1', 'env-canvas', 'mod-canvas-6'].map((id) => [
        id,
        [canvas(id).width, canvas(id).height, canvas(id).className, canvas(id).style.width],
      ]),
    );
    expect(sizes).toEqual({
      'osc-wave-a': [512, 88, 'osc-wave', ''],
      'osc-wave-b': [512, 88, 'osc-wave', ''],
      'filter-curve': [128, 54, 'card-canvas', '192px'],
      'adsr-canvas-2': [128, 48, 'card-canvas', '128px'],
      'lfo-canvas-1': [64, 60, 'card-canvas', '64px'],
      'env-canvas': [128, 40, 'card-canvas', '128px'],
      'mod-canvas-6': [128, 54, '', ''],
    });
    const captions = [...document.querySelectorAll<HTMLElement>('.canvas-caption')].map((c) => [
      c.dataset.captionFor,
      c.nextElementSibling?.id,
      c.parentElement?.className,
    ]);
    expect(captions).toEqual([
      ['osc-wave-a', 'osc-wave-a', 'canvas-wrap'],
      ['osc-wave-b', 'osc-wave-b', 'canvas-wrap'],
      ['filter-curve', 'filter-curve', 'canvas-wrap'],
    ]);
    expect(canvas('filter-curve').closest('.card-body-side')?.lastElementChild?.className).toBe('knob-box');
    expect(canvas('adsr-canvas-0').nextElementSibling?.className).toBe('knob-box');
  });

  it('builds the matrix: heads and monitors by column, cells on their bytes', () => {
    const matrix = el<HTMLTableElement>('mod-matrix');
    expect(matrix.caption?.textContent).toBe('MOD MATRIX');
    const rows = [...matrix.rows];
    expect(rows.map((r) => r.cells[0]!.textContent)).toEqual(['', '', 'ADSR', 'LFO1', 'LFO2', 'ENV']);
    expect([...rows[0]!.cells].slice(1).map((c) => `${c.dataset.col}:${c.textContent}`)).toEqual([
      '0:OSC A PITCH',
      '1:OSC A VOLUME',
      '2:HARDSYNC',
      '3:MORPHING',
      '4:OSC B PITCH',
      '5:OSC B VOLUME',
      '6:FILTER FREQ',
    ]);
    expect([...rows[1]!.cells].slice(1).map((c) => `${c.className} ${c.dataset.col} ${c.firstElementChild?.id}`)).toEqual(
      Array.from({ length: 7 }, (_, i) => `matrix-mon ${i} mod-canvas-${i}`),
    );
    const ids = rows
      .slice(2)
      .map((r) => [...r.cells].slice(1).map((c) => Number(c.querySelector<HTMLElement>('.cell')!.dataset.id)));
    expect(ids).toEqual([
      [62, 54, 70, 74, 66, 58, 78],
      [63, 55, 71, 75, 67, 59, 79],
      [64, 56, 72, 76, 68, 60, 80],
      [65, 57, 73, 77, 69, 61, 81],
    ]);
  });

  it('does nothing when a container is missing', () => {
    loadPage();
    knobWidgets.clear();
    el('matrix-wrap').remove();
    buildEditorCards();
    expect(knobWidgets.size).toBe(0);
    expect(el('flow-row').children).toHaveLength(0);
  });
});

describe('refreshEditor', () => {
  const BUFFER_BUTTONS = ['lib-save', 'lib-load', 'backup-all'];

  function backupRow(): HTMLButtonElement {
    const button = document.createElement('button');
    button.className = 'lib-load';
    el('backup-list').append(button);
    return button;
  }

  it('without a buffer: offline, the waves and captions cleared, the buffer buttons disabled, no widget moved', () => {
    const calls: string[] = [];
    wave.mockImplementation((osc) => void calls.push(`wave ${osc}`));
    caption.mockImplementation((id) => void calls.push(`caption ${id}`));
    // The UTIL fields, the LIBRARY buttons and the header follow the whole sound.
    removers.push(on('editChanged', (change) => void calls.push(`edit changed ${JSON.stringify(change)}`)));
    el('editor').classList.remove('offline');
    for (const id of BUFFER_BUTTONS) el<HTMLButtonElement>(id).disabled = false;
    const restore = backupRow();
    knobWidgets.get(17)!.slider.value = '40';

    refreshEditor();
    expect(el('editor').classList.contains('offline')).toBe(true);
    expect(calls).toEqual(['wave 2', 'wave 9', 'caption filter-curve', 'edit changed {"wholeSound":true}']);
    expect([...BUFFER_BUTTONS.map((id) => el<HTMLButtonElement>(id).disabled), restore.disabled]).toEqual([
      true,
      true,
      true,
      true,
    ]);
    expect(knobWidgets.get(17)!.slider.value).toBe('40');
  });

  it('with a buffer: every widget shows its byte, the page goes online and the buffer buttons enable', () => {
    const redraws: string[] = [];
    wave.mockImplementation((osc) => void redraws.push(`wave ${osc}`));
    caption.mockImplementation((id) => void redraws.push(`caption ${id}`));
    const restore = backupRow();
    restore.disabled = true;
    editState.editBuffer = imageWith({ 0: 64, 2: 24, 17: 100, 62: 0, 128: 1, 153: 2 });
    refreshEditor();
    expect(el('editor').classList.contains('offline')).toBe(false);
    expect([0, 17, 62, 128, 153].map(valueText)).toEqual(['64', '100', '-63', 'ON', 'MONO BASS']);
    expect([...BUFFER_BUTTONS.map((id) => el<HTMLButtonElement>(id).disabled), restore.disabled]).toEqual([
      false,
      false,
      false,
      false,
    ]);
    expect(vi.mocked(sendParam)).not.toHaveBeenCalled();
    // each picture once, after all its bytes are in place
    expect(redraws).toEqual(['wave 2', 'wave 9', 'caption filter-curve']);
  });

  it('shows a short buffer as zeros and out-of-range bytes as numbers, without throwing', () => {
    editState.editBuffer = imageWith({});
    editState.editBuffer.length = 20;
    editState.editBuffer[9] = 250;
    expect(() => refreshEditor()).not.toThrow();
    expect([valueText(9), valueText(17), valueText(128)]).toEqual(['250', '0', 'OFF']);

    editState.editBuffer = new Array<number>(256).fill(255);
    expect(() => refreshEditor()).not.toThrow();
    expect([valueText(86), valueText(3), valueText(65)]).toEqual(['255', '+231st', '+192']);
  });
});

describe('swaps and greying', () => {
  it.each([
    // bytes, shown among RATE/DIV pairs
    [{}, [39, 41, 29]],
    [{ 122: 1 }, [126, 41, 29]],
    [{ 123: 5 }, [39, 127, 29]],
    [{ 128: 1 }, [39, 41, 129]],
    [{ 128: 1, 28: 2 }, [39, 41, 29]], // REVERSE keeps TIME
    [{ 128: 1, 28: 1 }, [39, 41, 129]],
  ])('bytes %j show %j', (bytes, expected) => {
    editState.editBuffer = imageWith(bytes);
    refreshEditor();
    for (const [alt, div] of [
      [39, 126],
      [41, 127],
      [29, 129],
    ] as const) {
      const showing = expected.includes(div) ? div : alt;
      const other = showing === div ? alt : div;
      expect([shown(showing), enabled(showing), shown(other), enabled(other)]).toEqual([true, true, false, false]);
    }
  });

  it('swaps at once when the user switches the delay type away from REVERSE', () => {
    editState.editBuffer = imageWith({ 128: 1, 28: 2 });
    refreshEditor();
    expect([shown(29), shown(129)]).toEqual([true, false]);
    knobWidgets
      .get(28)!
      .root.querySelector('canvas')!
      .dispatchEvent(new WheelEvent('wheel', { deltaY: 12, cancelable: true }));
    expect(editState.editBuffer[28]).toBe(1);
    expect([shown(29), shown(129)]).toEqual([false, true]);
  });

  it.each([
    // wave, shown of HARDSYNC/MORPH/PLAY, active matrix columns HARDSYNC, MORPHING
    [3, [true, false, false], [true, false]],
    [25, [false, true, false], [false, true]],
    [85, [false, true, false], [false, true]],
    [60, [false, false, true], [false, false]],
    [95, [false, false, true], [false, false]],
    [250, [false, false, true], [false, false]],
  ])('OSC A wave %i shows %j and activates columns %j', (wave, controls, columns) => {
    editState.editBuffer = imageWith({ 2: wave });
    refreshEditor();
    expect([5, 6, 7].map(shown)).toEqual(controls);
    expect([5, 6, 7].map(enabled)).toEqual(controls);
    columns.forEach((active, i) => {
      const column = 2 + i;
      const base = [70, 74][i]!;
      for (let s = 0; s < 4; s++) {
        const w = knobWidgets.get(base + s)!;
        expect([w.root.classList.contains('cell-off'), w.slider.disabled]).toEqual([!active, !active]);
      }
      const marked = [...el('mod-matrix').querySelectorAll(`[data-col="${column}"]`)].map((e) => e.classList.contains('col-off'));
      expect(marked).toEqual([!active, !active]);
    });
  });

  it('keeps the last states while there is no buffer, and moves hidden widgets all the same', () => {
    editState.editBuffer = imageWith({ 2: 25, 122: 1 });
    refreshEditor();
    editState.editBuffer = null;
    refreshEditor();
    expect([shown(5), shown(6), shown(39), shown(126)]).toEqual([false, true, false, true]);

    editState.editBuffer = imageWith({ 2: 25, 122: 1, 39: 90 });
    refreshEditor();
    expect(valueText(39)).not.toBe('');
    expect(knobWidgets.get(39)!.slider.value).toBe('90');
  });
});
