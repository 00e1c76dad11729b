// Records the drive, local-folder and drop commands hand to the page.

/** The kinds of user wave slot, in page order. */
export const STORAGE_KINDS = ['table', 'sample'] as const;
export type StorageKind = (typeof STORAGE_KINDS)[number];

const STORAGE_KIND_LABELS: Readonly<Record<StorageKind, string>> = {
  table: 'TABLE',
  sample: 'SAMPLE',
};

/** TABLE3, SAMPLE10. */
export function slotLabel(kind: StorageKind, slot: number): string {
  return `${STORAGE_KIND_LABELS[kind]}${slot}`;
}

/** A slot's file and what the pedal will make of it. */
export interface WavInfo {
  file_name: string;
  size: number;
  channels: number;
  sample_rate: number;
  bits: number;
  frames: number;
  icmt: string | null;
  valid: boolean;
  detail: string;
}

export interface StorageSlot {
  kind: StorageKind;
  slot: number;
  wav: WavInfo | null;
  /** The slot folder's other WAV files, "._" companions included. */
  extra_files: string[];
}

/** A WAV file of a local staging folder with the verdict of a trial conversion. */
export interface LocalWavEntry {
  file_name: string;
  path: string;
  size: number;
  modified_ms: number;
  channels: number;
  sample_rate: number;
  bits: number;
  frames: number;
  importable: boolean;
  note: string;
  f0: number | null;
  converted: boolean;
}

export interface FirmwareFile {
  file_name: string;
  path: string;
  size: number;
  valid: boolean;
  detail: string;
}

export type DropKind = 'preset' | 'firmware' | StorageKind;

export interface DropItem {
  path: string;
  kind: DropKind;
}

export interface DropResult {
  file_name: string;
  kind: DropKind;
  ok: boolean;
  saved: string | null;
  note: string;
}
