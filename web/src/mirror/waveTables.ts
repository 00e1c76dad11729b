// The shapes of the pedal's built-in waves, by wave index: 0-19 basic single
// cycles, 20-49 morph wavetables, 50-79 outlines of the built-in samples.
// Unpacked once when the script loads and read-only from then on.

import { WAVE_NAMES } from '../main/preset/valueLists';
import { unpackWaveData } from './waveDataCodec';
import { WAVE_DATA_PACKED } from './waveDataPacked';

export const FIRST_MORPH_WAVE = 20;
const FIRST_SAMPLE_WAVE = 50;
const FIRST_USER_WAVE = 80;

/** One morph wavetable: 64 frames of 128 values in −127..+127, frame 0 the start of the sweep. */
export interface MorphTable {
  /** The wave's number counted from 1 (wave index + 1). */
  readonly wave: number;
  readonly name: string;
  readonly steps: readonly Int8Array[];
}

/** Peak outline of a built-in sample across 128 columns; 72 is full scale. */
export interface SampleEnvelope {
  readonly wave: number;
  readonly name: string;
  /** The sample's length in frames. */
  readonly length: number;
  /** Height above the centre line, 0..71. */
  readonly pos: Uint8Array;
  /** Depth below the centre line, −73..0. */
  readonly neg: Int8Array;
}

const unpacked = unpackWaveData(WAVE_DATA_PACKED);

/** 20 cycles of 256 values in −1..+1; element k is the value at phase k / 256. */
export const BASIC_WAVES: readonly (readonly number[])[] = Object.freeze(unpacked.basic.map((c) => Object.freeze(c)));

export const MORPH_TABLES: readonly MorphTable[] = Object.freeze(
  unpacked.morph.map((steps, r) =>
    Object.freeze({ wave: FIRST_MORPH_WAVE + r + 1, name: WAVE_NAMES[FIRST_MORPH_WAVE + r], steps: Object.freeze(steps) }),
  ),
);

export const SAMPLE_ENVELOPES: readonly SampleEnvelope[] = Object.freeze(
  unpacked.samples.map((s, r) =>
    Object.freeze({ wave: FIRST_SAMPLE_WAVE + r + 1, name: WAVE_NAMES[FIRST_SAMPLE_WAVE + r], ...s }),
  ),
);

/** The morph table of wave index 20-49 (found by position), or null for any other index. */
export function morphTableFor(index: number): MorphTable | null {
  return index >= FIRST_MORPH_WAVE && index < FIRST_SAMPLE_WAVE ? (MORPH_TABLES[index - FIRST_MORPH_WAVE] ?? null) : null;
}

/** The sample outline of wave index 50-79 (found by position), or null for any other index. */
export function sampleEnvelopeFor(index: number): SampleEnvelope | null {
  return index >= FIRST_SAMPLE_WAVE && index < FIRST_USER_WAVE ? (SAMPLE_ENVELOPES[index - FIRST_SAMPLE_WAVE] ?? null) : null;
}
