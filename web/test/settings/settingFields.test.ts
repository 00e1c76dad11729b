import { describe, expect, it, vi } from 'vitest';
import { editState } from '../../src/main/preset/editState';
import { armLearn } from '../../src/main/settings/midiLearn';
import { updateGlobalCard } from '../../src/main/settings/settingsStaging';
import { settingsState } from '../../src/main/settings/settingsState';
import { RAINBOW_565 } from '../../src/mirror/palette';
import { choose, connect, field, select, settingsPage, slide, slider, staged, valueText } from './settingsFixture';
import { el } from '../support';

const pedal = settingsPage();

const cardTitles = () => [...el('settings-row').querySelectorAll('.card > h3')].map((h) => h.textContent);
const optionText = (id: number) => select(id).selectedOptions[0]?.textContent;
const checkbox = (id: number) => field(id).querySelector<HTMLInputElement>('input[type=checkbox]')!;
const tabs = () => [...document.querySelectorAll<HTMLButtonElement>('.settings-tab')];
const panes = () => [...document.querySelectorAll<HTMLElement>('.assign-pane')];
const overlay = () => el('assign-overlay');
const escape = () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));

describe('the UTIL cards', () => {
  it('builds TUNING, MIDI and GLOBAL, then ASSIGNMENTS with its three tabs; GLOBAL only while the globals are known', () => {
    expect(cardTitles()).toEqual(['TUNING', 'MIDI', 'GLOBAL', 'ASSIGNMENTS']);
    expect(tabs().map((t) => t.textContent)).toEqual(['ENCODERS', 'EXP PEDAL', 'MOD WHEEL']);
    expect(el('global-card').hidden).toBe(true);
    editState.globalSettings = new Map([[256, 1]]);
    updateGlobalCard();
    expect(el('global-card').hidden).toBe(false);
    editState.globalSettings = null;
    updateGlobalCard();
    expect(el('global-card').hidden).toBe(true);
  });

  it('lays out each assignment row as the CC selector, Learn, MIN and MAX; ENCODERS has four', () => {
    const rows = [...panes()[0]!.querySelectorAll('.assign-row')];
    expect(rows).toHaveLength(4);
    const parts = (row: Element) =>
      [...row.children].map((c) =>
        c.classList.contains('learn-btn') ? c.textContent : c.querySelector('.cell-label')?.textContent,
      );
    expect(rows.map(parts)).toEqual([1, 2, 3, 4].map((e) => [`ENC${e}`, 'Learn', `ENC${e} MIN`, `ENC${e} MAX`]));
    expect(rows[1]!.querySelectorAll('.sfield')[1]!.getAttribute('data-id')).toBe('144');
  });

  it('shows 0 everywhere without a buffer and without globals', () => {
    editState.editBuffer = null;
    editState.globalSettings = null;
    for (const f of new Set(settingsState.settingFields.values())) f.update();
    expect(optionText(82)).toBe('430Hz');
    expect(checkbox(136).checked).toBe(false);
    expect([slider(83).value, valueText(83)]).toEqual(['0', '0']);
    // PB RANGE starts at 1; its text still reads the formatted 0.
    expect([slider(138).value, valueText(138)]).toEqual(['1', '0st']);
    expect(optionText(94)).toBe('—');
  });
});

describe('each field kind reads its byte and stages the user’s value', () => {
  type Row = [string, number, number, string, (id: number) => string, () => void, Record<number, number>];
  it.each<Row>([
    ['enum A4', 82, 10, '440Hz', optionText, () => choose(82, 12), { 82: 12 }],
    ['range JITTER', 83, 64, '64', valueText, () => slide(83, 70), { 83: 70 }],
    ['range PB RANGE', 138, 2, '2st', valueText, () => slide(138, 12), { 138: 12 }],
    [
      'bool LOCAL MIDI',
      136,
      1,
      'true',
      (id) => String(checkbox(id).checked),
      () => {
        checkbox(136).checked = false;
        checkbox(136).dispatchEvent(new Event('change'));
      },
      { 136: 0 },
    ],
    ['cc ENC1 (MIN already 0)', 94, 6, 'CC20 A PITCH', optionText, () => choose(94, 0), { 94: 0, 142: 127 }],
    ['global BANK SW', 257, 2, 'C+R', optionText, () => choose(257, 1), { 257: 1 }],
  ])('%s', (_, id, byte, shown, read, change, expected) => {
    connect(pedal, id < 256 ? { [id]: byte } : {}, [
      [256, 0],
      [257, id === 257 ? byte : 0],
    ]);
    expect(read(id)).toBe(shown);
    change();
    expect(staged()).toEqual(expected);
    expect(field(id).classList.contains('staged')).toBe(true);
  });

  it('shows a value beyond its list through an added option, and keeps the option', () => {
    connect(pedal, { 82: 25, 94: 90 }, [
      [256, 7],
      [257, 0],
    ]);
    expect([optionText(82), optionText(94), optionText(256)]).toEqual(['25?', '90?', '7?']);
    expect(staged()).toEqual({});
    connect(pedal, { 82: 3 });
    expect(optionText(82)).toBe('433Hz');
    expect([...select(82).options].map((o) => o.value)).toContain('25');
  });

  it('ranges an assignment’s MIN and MAX by the parameter its controller moves', () => {
    connect(pedal, { 94: 0, 141: 5, 142: 100 });
    expect([slider(141).disabled, slider(141).max, valueText(141), field(142).classList.contains('sfield-off')]).toEqual([
      true,
      '127',
      '5',
      true,
    ]);
    connect(pedal, { 94: 39, 141: 0, 142: 2 }); // CC 54, DIST TYPE
    expect([slider(142).disabled, slider(142).max, slider(142).value]).toEqual([false, '2', '2']);
    expect([valueText(141), valueText(142)]).toEqual(['SOFT CLIP', 'BITCRUSH']);
    connect(pedal, { 94: 6, 142: 48 }); // CC 20, A PITCH
    expect(valueText(142)).toBe('+24st');
  });
});

describe('the colour strip', () => {
  const strip = () => field(220).querySelector<HTMLCanvasElement>('canvas')!;
  const pointer = (type: string, x: number) => strip().dispatchEvent(new MouseEvent(type, { clientX: x, bubbles: true }));
  const pending = () => Object.fromEntries(settingsState.quickPending);

  it('picks the entry under the pointer and queues both colour bytes; only a new entry queues again', () => {
    connect(pedal);
    vi.spyOn(strip(), 'getBoundingClientRect').mockReturnValue({ left: 100, width: 226 } as DOMRect);
    pointer('pointerdown', 100 + 2 * 5);
    const c = RAINBOW_565[5]!;
    expect(pending()).toEqual({ 220: c >> 8, 221: c & 255 });
    settingsState.quickPending.clear();
    pointer('pointermove', 100 + 2 * 5 + 1);
    expect(pending()).toEqual({});
    pointer('pointermove', 100 + 226 + 40); // captured beyond the right end: white
    expect(pending()).toEqual({ 220: 255, 221: 255 });
    pointer('pointermove', 0); // beyond the left end: the first entry
    expect(pending()).toEqual({ 220: RAINBOW_565[0]! >> 8, 221: RAINBOW_565[0]! & 255 });
    pointer('pointerup', 150);
    settingsState.quickPending.clear();
    pointer('pointermove', 150);
    expect(pending()).toEqual({});
  });

  it('is one field under both colour bytes', () => {
    expect(settingsState.settingFields.get(220)).toBe(settingsState.settingFields.get(221));
  });
});

describe('the assignment overlay', () => {
  it('opens a pane per tab, closes on the open tab or OK, and Escape disarms Learn before it closes', () => {
    expect(overlay().hidden).toBe(true);
    tabs()[0]!.click();
    expect([overlay().hidden, panes().map((p) => p.hidden)]).toEqual([false, [false, true, true]]);
    tabs()[0]!.click();
    expect(overlay().hidden).toBe(true);

    tabs()[1]!.click();
    const learn = panes()[1]!.querySelector<HTMLButtonElement>('.learn-btn')!;
    learn.click();
    expect(learn.classList.contains('learning')).toBe(true);
    tabs()[2]!.click();
    expect([learn.classList.contains('learning'), settingsState.learnTarget, panes().map((p) => p.hidden)]).toEqual([
      false,
      null,
      [true, true, false],
    ]);
    expect(tabs().map((t) => t.classList.contains('active'))).toEqual([false, false, true]);

    armLearn(110, learn);
    escape();
    expect([settingsState.learnTarget, overlay().hidden]).toEqual([null, false]);
    escape();
    expect(overlay().hidden).toBe(true);

    tabs()[0]!.click();
    document.querySelector<HTMLButtonElement>('.assign-ov-close')!.click();
    expect([overlay().hidden, tabs().some((t) => t.classList.contains('active'))]).toEqual([true, false]);
  });
});
