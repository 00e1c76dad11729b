import { beforeEach, describe, expect, it } from 'vitest';
import { editState } from '../../src/main/preset/editState';
import { WAVE_NAMES } from '../../src/main/preset/valueLists';
import {
  drawCycle,
  drawOscWave,
  morphLayerGrey,
  oscWaveState,
  storeUserWaveNames,
  updateOscLive,
} from '../../src/mirror/oscWave';
import { loadUserWaveNames } from '../../src/mirror/userWaves';
import { updateWaveCaption, WAVE_CAPTIONS } from '../../src/mirror/waveCaptions';
import { BASIC_WAVES, morphTableFor, sampleEnvelopeFor } from '../../src/mirror/waveTables';
import { image, tel } from './monitorFixture';
import { addRecordedCanvas, RecordingContext2D } from './recordingContext';

let a: RecordingContext2D;
let b: RecordingContext2D;

beforeEach(() => {
  document.body.innerHTML = '';
  window.localStorage.clear();
  a = addRecordedCanvas('osc-wave-a', 512, 88);
  b = addRecordedCanvas('osc-wave-b', 512, 88);
  addRecordedCanvas('filter-curve', 128, 54);
  editState.editBuffer = null;
  oscWaveState.oscLiveValue = null;
});

const caption = (id: string): string | null | undefined =>
  Array.from(document.querySelectorAll<HTMLElement>('[data-caption-for]')).find((el) => el.dataset.captionFor === id)
    ?.textContent;

function show(bytes: Record<number, number>): void {
  editState.editBuffer = image(bytes);
  drawOscWave(2);
  drawOscWave(9);
}

const ys = (ctx: RecordingContext2D): number[] => ctx.strokes[0].paths[0].map(([, y]) => y);
const greyLine = {
  style: '#666',
  width: 2,
  join: expect.any(String),
  paths: [
    [
      [0, 44],
      [512, 44],
    ],
  ],
};

describe('captions', () => {
  it.each<[string, Record<number, number>, string]>([
    ['osc-wave-a', { 2: 0 }, `1.${WAVE_NAMES[0]}`],
    ['osc-wave-a', { 2: 85 }, '86.USER WT 6'],
    ['osc-wave-a', { 2: 150 }, '151'],
    ['osc-wave-b', { 9: 19 }, `20.${WAVE_NAMES[19]}`],
    ['osc-wave-b', { 9: 255 }, '256'],
    ['filter-curve', { 16: 10 }, 'FRMT HIGH'],
    ['filter-curve', { 16: 0 }, 'NO FILTER'],
    ['filter-curve', { 16: 11 }, ''],
  ])('%s for bytes %j reads %j', (id, bytes, text) => {
    expect(WAVE_CAPTIONS[id](image(bytes))).toBe(text);
    editState.editBuffer = image(bytes);
    updateWaveCaption(id);
    expect(caption(id)).toBe(text);
  });

  it('are empty without an edit buffer; a canvas without a rule gets an empty caption', () => {
    show({ 2: 3, 9: 4, 16: 2 });
    updateWaveCaption('filter-curve');
    editState.editBuffer = null;
    drawOscWave(2);
    drawOscWave(9);
    updateWaveCaption('filter-curve');
    expect(['osc-wave-a', 'osc-wave-b', 'filter-curve'].map(caption)).toEqual(['', '', '']);
    const other = document.createElement('span');
    other.dataset.captionFor = 'toString';
    other.textContent = 'old';
    document.body.append(other);
    editState.editBuffer = image();
    expect(() => updateWaveCaption('toString')).not.toThrow();
    expect(other.textContent).toBe('');
  });
});

describe('oscillator wave displays', () => {
  it('draw nothing without an edit buffer', () => {
    show({});
    editState.editBuffer = null;
    drawOscWave(2);
    drawOscWave(9);
    expect([a.blank, b.blank]).toEqual([true, true]);
    expect(a.clears).toBeGreaterThan(1);
  });

  it('draw a basic cycle; OSC A squeezed by HARDSYNC up to four times, OSC B never', () => {
    const saw = BASIC_WAVES[0];
    show({ 2: 0, 5: 127, 9: 0 });
    expect(a.strokes).toHaveLength(1);
    expect(a.strokes[0]).toMatchObject({ style: '#fff', width: 2, join: 'round' });
    const pa = a.strokes[0].paths[0];
    expect(pa).toHaveLength(256);
    expect(pa[0]).toEqual([0, 44 + saw[0] * 40]);
    expect(pa[255][0]).toBe(512);
    // Ratio 4: point k reads the cycle at 4k, so the picture repeats every 64 points.
    for (let k = 0; k < 192; k++) expect(ys(a)[k]).toBe(ys(a)[k + 64]);
    expect(ys(b)).toEqual(saw.map((v) => 44 + v * 40));
  });

  it('draw a morph table as grey layers, the MORPH frame in white and the position bar', () => {
    const wave = 22;
    const steps = morphTableFor(wave)!.steps;
    show({ 2: wave, 6: 127 });
    expect(a.strokes.map((s) => [s.style, s.width])).toEqual([
      ...Array.from({ length: 16 }, (_, n) => [morphLayerGrey(63 - 4 * n), 2]),
      ['#fff', 2.5],
    ]);
    expect(morphLayerGrey(0)).toBe('rgb(64,64,64)');
    expect(morphLayerGrey(63)).toBe('rgb(32,32,32)');
    // Setting 127 is position 63: frame 63 on top (top row 0.5 of 50 units).
    const sy = 88 / 50;
    expect(ys(a).slice(0, 3)).toEqual([0, 1, 2].map((r) => ((steps[63][r] / 127 + 1) * 5.5 + 0.5) * sy));
    expect(a.rects).toEqual([
      { style: '#202020', x: 0, y: 48 * sy, w: 512, h: 2 * sy },
      { style: 'rgb(0,101,0)', x: 126 * 4, y: 48 * sy, w: 8, h: 2 * sy },
    ]);
  });

  it('draw a built-in sample as its peak outline', () => {
    const wave = 60;
    const outline = sampleEnvelopeFor(wave)!;
    show({ 2: wave });
    expect(a.strokes).toHaveLength(1);
    const { style, width, paths } = a.strokes[0];
    expect([style, width, paths.length]).toEqual(['#fff', 4, 128]);
    const u = 40 / 72;
    expect(paths[10]).toEqual([
      [10.5 * 4, 44 - outline.pos[10] * u],
      [10.5 * 4, 44 - outline.neg[10] * u],
    ]);
  });
});

describe('user waves', () => {
  it.each<[string, number, string | null, unknown]>([
    ['a listed table slot shows its name without .wav in any case', 80, 'table', 'Pad.WaV'],
    ['a name without the ending is kept whole', 89, 'table', 'wav.wavy'],
    ['a sample slot by its own list', 95, 'sample', 'KICK 01.wav'],
  ])('%s', (_, wave, kind, name) => {
    const names: Array<string | null> = new Array(10).fill(null);
    const slot = wave < 90 ? wave - 80 : wave - 90;
    names[slot] = name as string;
    storeUserWaveNames(kind as 'table' | 'sample', names);
    show({ 2: wave });
    expect(a.texts).toEqual([
      {
        text: String(name).replace(/\.wav$/i, ''),
        x: 256,
        y: 44,
        style: '#b9b9c4',
        font: '600 30px Inter, sans-serif',
        align: 'center',
        baseline: 'middle',
      },
    ]);
    expect(a.strokes).toEqual([]);
  });

  it('an empty slot shows nothing; a slot never listed or unusable shows the grey middle line', () => {
    storeUserWaveNames('table', [null, '', 7 as never, 'x.wav']);
    for (const [wave, blank] of [
      [80, true],
      [81, false],
      [82, false],
      [84, false],
      [90, false],
      [120, false],
    ] as const) {
      show({ 2: wave });
      expect(a.blank, `wave ${wave}`).toBe(blank);
      if (!blank) expect(a.strokes, `wave ${wave}`).toEqual([greyLine]);
    }
  });

  it.each([
    ['not JSON', '{oops'],
    ['not a list', '{"0":"a.wav"}'],
    ['a text', '"a.wav"'],
  ])('a stored value that is %s reads as an empty list', (_, stored) => {
    window.localStorage.setItem('userWaves.table', stored);
    expect(loadUserWaveNames('table')).toEqual([]);
    show({ 2: 80 });
    expect(a.strokes).toEqual([greyLine]);
  });

  it('storing names keeps them for later runs and redraws OSC A only', () => {
    show({ 2: 91, 9: 0 });
    const [aClears, bClears] = [a.clears, b.clears];
    storeUserWaveNames('sample', [null, 'Bell.wav', null, null, null, null, null, null, null, null]);
    expect(JSON.parse(window.localStorage.getItem('userWaves.sample')!)).toEqual(loadUserWaveNames('sample'));
    expect([a.clears - aClears, b.clears - bClears]).toEqual([1, 0]);
    expect(a.texts.map((t) => t.text)).toEqual(['Bell']);
  });
});

describe('live OSC A', () => {
  it('redraws only when the modulated HARDSYNC ratio changes', () => {
    show({ 2: 3, 5: 0, 70: 127 });
    const clears = (): number => a.clears;
    const start = clears();
    updateOscLive(tel({ adsr: 50 }));
    expect(clears()).toBe(start + 1);
    updateOscLive(tel({ adsr: 50, lfo1: 100 }));
    expect(clears()).toBe(start + 1);
    updateOscLive(tel({ adsr: 51 }));
    expect(clears()).toBe(start + 2);
    // Ratio 1 + 3 · 51/255 = 1.6: point 5 reads the cycle at trunc(8).
    expect(ys(a)[5]).toBe(44 + BASIC_WAVES[3][8] * 40);
    // A full redraw forgets the live value, so the next frame draws again.
    drawOscWave(2);
    updateOscLive(tel({ adsr: 51 }));
    expect(clears()).toBe(start + 4);
  });

  it('redraws a morph wave only when the modulated position changes', () => {
    show({ 2: 30, 6: 0, 75: 127 });
    const start = a.clears;
    updateOscLive(tel({ lfo1: 127 }));
    updateOscLive(tel({ lfo1: 127, adsr: 200 }));
    expect(a.clears).toBe(start + 1);
    expect(oscWaveState.oscLiveValue).toBeCloseTo(31.5, 10);
    // The position bar keeps the setting's mark.
    expect(a.rects[1].x).toBe(0);
  });

  it('leaves samples, user waves, a missing buffer or canvas alone', () => {
    for (const wave of [50, 85, 200]) {
      show({ 2: wave });
      const start = a.clears;
      updateOscLive(tel({ adsr: 255, lfo1: 127 }));
      expect(a.clears).toBe(start);
    }
    editState.editBuffer = null;
    expect(() => updateOscLive(tel())).not.toThrow();
    document.body.innerHTML = '';
    editState.editBuffer = image();
    expect(() => {
      updateOscLive(tel());
      drawOscWave(2);
      drawOscWave(9);
    }).not.toThrow();
  });
});

describe('drawCycle', () => {
  it('puts positive values below the middle', () => {
    const ctx = new RecordingContext2D();
    drawCycle(ctx.asContext(), [1, -1, 0.5], 1, 100, 40);
    expect(ctx.strokes[0].paths[0]).toEqual([
      [0, 36],
      [50, 4],
      [100, 28],
    ]);
  });
});
