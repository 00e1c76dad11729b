import { describe, expect, it } from 'vitest';
import type { LocalWavEntry } from '../../src/main/manager/driveRecords';
import { describeLocalWav, durationText, noteName, parseIcmtF0, wavFormatText } from '../../src/main/manager/wavText';

describe('noteName', () => {
  it.each([
    [440, 'A4'],
    [261.6, 'C4'],
    [27.5, 'A0'],
    [466.16, 'A#4'],
    [8, 'C-1'],
    [4, 'C-2'], // below MIDI 0 the octave keeps counting down
    [0, '—'],
    [-5, '—'],
    [Number.NaN, '—'],
  ])('%s Hz → %s', (hz, text) => {
    expect(noteName(hz)).toBe(text);
  });
});

describe('parseIcmtF0', () => {
  it.each([
    ['vesparo,sample,440.0', 440],
    ['a,b,261.63Hz detected', 261.63],
    ['a,b, 110', 110],
    ['a,b,1e2', 100],
    ['', null],
    [null, null],
    ['a,440', null],
    ['a,b,c,440', null],
    ['a,b,pitch', null],
    ['a,b,0', null],
    ['a,b,-3', null],
  ])('%j → %s', (comment, hz) => {
    expect(parseIcmtF0(comment)).toBe(hz);
  });
});

describe('durationText', () => {
  it.each([
    [96000, 48000, true, '4.0s'], // halved to 24 kHz on the pedal
    [96000, 48000, false, '2.0s'],
    [96000, 32000, true, '3.0s'], // below 44.1 kHz nothing is halved
    [44100 * 12, 44100, false, '12s'],
    [44100 * 6, 44100, true, '12s'],
    [150000, 44100, false, '3.4s'],
    [10, 0, true, ''],
  ])('%s frames at %s Hz, halve %s → %s', (frames, rate, halve, text) => {
    expect(durationText(frames, rate, halve)).toBe(text);
  });
});

it('wavFormatText names rate, bits, channels and frames', () => {
  expect(wavFormatText(48000, 16, 1, 96000)).toBe('48000Hz 16bit 1ch 96000smp');
});

describe('describeLocalWav', () => {
  const entry = (over: Partial<LocalWavEntry>): LocalWavEntry => ({
    file_name: 'a.wav',
    path: '/l/a.wav',
    size: 1,
    modified_ms: 0,
    channels: 1,
    sample_rate: 48000,
    bits: 16,
    frames: 96000,
    importable: true,
    note: '',
    f0: null,
    converted: false,
    ...over,
  });
  it.each([
    ['sample', { f0: 440 }, 'A4 · 4.0s'],
    ['sample', { f0: null }, '4.0s'],
    ['sample', { converted: true }, '2.0s'],
    ['table', { converted: true, f0: 110 }, 'A2 · 64 cycles'],
    ['table', { converted: true, note: 'sliced into 64 equal parts' }, '64 slices'],
    ['table', { converted: true, note: 'wavetable resampled', frames: 8190 }, 'wavetable 4×2048'],
    ['table', { converted: true, note: 'something else' }, '→ 64×128'],
    ['table', { frames: 16384 }, '64×256'],
    ['table', { frames: 8192 }, '64×128'],
  ] as const)('%s %j → %s', (kind, over, text) => {
    expect(describeLocalWav(kind, entry(over))).toBe(text);
  });
});
