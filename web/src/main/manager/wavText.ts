// How WAV files read in the STORAGE lists: note names, durations and formats.
import type { LocalWavEntry, StorageKind } from './driveRecords';

const NOTE_NAMES = ['C', 'C#', 'D', 'D#', 'E', 'F', 'F#', 'G', 'G#', 'A', 'A#', 'B'] as const;

/** A4 for 440 Hz; "—" for no pitch. */
export function noteName(hz: number): string {
  if (!(hz > 0) || !Number.isFinite(hz)) return '—';
  // Math.round sends a half up, toward the higher note.
  const n = Math.round(69 + 12 * Math.log2(hz / 440));
  const name = NOTE_NAMES[((n % 12) + 12) % 12];
  return `${name}${Math.floor(n / 12) - 1}`;
}

const LEADING_NUMBER = /^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?/;

/** The pitch written as the third of three comma-separated fields, or null. */
export function parseIcmtF0(comment: string | null | undefined): number | null {
  if (!comment) return null;
  const fields = comment.split(',');
  if (fields.length !== 3) return null;
  const match = LEADING_NUMBER.exec(fields[2]!);
  if (!match) return null;
  const hz = Number(match[0]);
  return Number.isFinite(hz) && hz > 0 ? hz : null;
}

/**
 * 12s or 3.4s. `halve`: the pedal plays files of 44.1 kHz and up at half their
 * rate, so their length on the pedal is twice the file's.
 */
export function durationText(frames: number, rate: number, halve: boolean): string {
  if (!(rate > 0)) return '';
  const effective = halve && rate >= 44100 ? rate / 2 : rate;
  const seconds = frames / effective;
  return seconds >= 10 ? `${Math.round(seconds)}s` : `${seconds.toFixed(1)}s`;
}

/** 48000Hz 16bit 1ch 96000smp */
export function wavFormatText(rate: number, bits: number, channels: number, frames: number): string {
  return `${rate}Hz ${bits}bit ${channels}ch ${frames}smp`;
}

/** The detail line of a local file that can be imported. */
export function describeLocalWav(kind: StorageKind, entry: LocalWavEntry): string {
  if (kind === 'sample') {
    const d = durationText(entry.frames, entry.sample_rate, !entry.converted);
    return entry.f0 !== null ? `${noteName(entry.f0)} · ${d}` : d;
  }
  if (entry.converted) {
    if (entry.f0 !== null) return `${noteName(entry.f0)} · 64 cycles`;
    if (entry.note.includes('sliced')) return '64 slices';
    if (entry.note.includes('wavetable')) return `wavetable ${Math.round(entry.frames / 2048)}×2048`;
    return '→ 64×128';
  }
  return entry.frames === 16384 ? '64×256' : '64×128';
}
