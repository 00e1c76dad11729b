import { describe, expect, it } from 'vitest';
import { DICTIONARY } from '../../src/i18n';
import {
  A4_PITCHES,
  assignList,
  encoderAssignList,
  MIDI_IN_CHANNELS,
  MIDI_OUT_CHANNELS,
  QUICK_FIELDS,
  SCOPE_MODES,
  SETTINGS_CARDS,
  type SettingDef,
} from '../../src/main/preset/settingsTables';

const item = (id: number): SettingDef => {
  const found = SETTINGS_CARDS.flatMap((c) => c.items).find((s) => s.id === id);
  if (found === undefined) throw new Error(`no field ${id}`);
  return found;
};

describe('settings cards', () => {
  it('come in order, the assignment lists as tabs', () => {
    expect(SETTINGS_CARDS.map((c) => [c.title, c.tabbed, c.items.length])).toEqual([
      ['TUNING', false, 4],
      ['MIDI', false, 5],
      ['GLOBAL', false, 2],
      ['ENCODERS', true, 12],
      ['EXP PEDAL', true, 12],
      ['MOD WHEEL', true, 12],
    ]);
  });

  it('give every field a tooltip key and no id twice', () => {
    const all = [...SETTINGS_CARDS.flatMap((c) => c.items), ...QUICK_FIELDS];
    expect(all.filter((s) => !s.titleKey)).toEqual([]);
    expect(new Set(all.map((s) => s.id)).size).toBe(all.length);
  });

  it('name tooltip keys that the dictionary holds', () => {
    const keys = [...SETTINGS_CARDS.flatMap((c) => c.items), ...QUICK_FIELDS].map((s) => s.titleKey ?? '');
    expect(keys.filter((k) => !Object.prototype.hasOwnProperty.call(DICTIONARY, k))).toEqual([]);
    expect(DICTIONARY['util.local_midi.title']).toBe(
      "Use this preset's own MIDI settings (the fields here) instead of the global ones",
    );
  });

  it('list the value names', () => {
    expect([A4_PITCHES[0], A4_PITCHES[10], A4_PITCHES[20], A4_PITCHES.length]).toEqual(['430Hz', '440Hz', '450Hz', 21]);
    expect([MIDI_IN_CHANNELS[0], MIDI_IN_CHANNELS[16], MIDI_OUT_CHANNELS[0], MIDI_OUT_CHANNELS[1]]).toEqual([
      'OMNI',
      '16',
      'OFF',
      '1',
    ]);
    expect([SCOPE_MODES.length, SCOPE_MODES[11]]).toEqual([12, 'RANDOM']);
  });

  it('never offers 0 as a pitch-bend range and writes it in semitones', () => {
    const pb = item(138);
    expect([pb.kind, pb.min, pb.max, pb.fmt?.(12), pb.fmt?.(1)]).toEqual(['range', 1, 12, '12st', '1st']);
  });

  it('mark the global settings', () => {
    expect([item(256), item(257)].map((s) => [s.label, s.global, s.enums])).toEqual([
      ['BYP WET OUT', true, ['THRU', 'MUTE']],
      ['BANK SW', true, ['L+R', 'L+C', 'C+R']],
    ]);
  });
});

describe('assignment lists', () => {
  it('build EXP and MW triples from a base', () => {
    const exp = assignList(98, 'EXP', 'util.exp_assign.title');
    expect(exp.slice(0, 3)).toEqual([
      { id: 98, label: 'EXP1', kind: 'cc', titleKey: 'util.exp_assign.title' },
      { id: 99, label: 'EXP1 MIN', kind: 'range', assignId: 98, titleKey: 'util.assign_min.title' },
      { id: 100, label: 'EXP1 MAX', kind: 'range', assignId: 98, titleKey: 'util.assign_max.title' },
    ]);
    const mw = assignList(110, 'MW', 'util.mw_assign.title');
    expect(mw.map((s) => [s.id, s.label])).toEqual([
      [110, 'MW1'],
      [111, 'MW1 MIN'],
      [112, 'MW1 MAX'],
      [113, 'MW2'],
      [114, 'MW2 MIN'],
      [115, 'MW2 MAX'],
      [116, 'MW3'],
      [117, 'MW3 MIN'],
      [118, 'MW3 MAX'],
      [119, 'MW4'],
      [120, 'MW4 MIN'],
      [121, 'MW4 MAX'],
    ]);
  });

  it('put the encoder limits apart from their selectors', () => {
    expect(encoderAssignList().map((s) => [s.id, s.label, s.assignId])).toEqual([
      [94, 'ENC1', undefined],
      [141, 'ENC1 MIN', 94],
      [142, 'ENC1 MAX', 94],
      [95, 'ENC2', undefined],
      [144, 'ENC2 MIN', 95],
      [145, 'ENC2 MAX', 95],
      [96, 'ENC3', undefined],
      [147, 'ENC3 MIN', 96],
      [148, 'ENC3 MAX', 96],
      [97, 'ENC4', undefined],
      [150, 'ENC4 MIN', 97],
      [151, 'ENC4 MAX', 97],
    ]);
    expect(encoderAssignList()[0]?.titleKey).toBe('util.enc_assign.title');
  });
});

describe('quick fields', () => {
  it('are the scope mode and the colour, both written at once', () => {
    expect(QUICK_FIELDS.map((s) => [s.id, s.label, s.kind, s.quick, s.titleKey])).toEqual([
      [222, 'SCOPE MODE', 'enum', true, 'util.scope_mode.title'],
      [220, 'COLOR', 'color', true, 'edit.color.title'],
    ]);
  });
});
