// The names and the manifest text of a backup folder.
import type { PresetImage } from '../preset/presetImage';
import { NAME_INVALID_CHARS, presetColor, presetName } from '../preset/presetImage';
import type { DeviceInfo } from '../records';

export interface ManifestSlot {
  slot: number;
  name: string;
  color: number;
  file: string;
}

export interface BackupManifest {
  created_ms: number;
  device: DeviceInfo | null;
  slots: ManifestSlot[];
}

/** A preset name as the part of a file name: the pedal's characters, no trailing blanks, "_" for blanks and "?". */
export function safeFileName(name: string): string {
  const safe = name
    .replace(NAME_INVALID_CHARS, '')
    .replace(/\?/g, '_')
    .replace(/[ _]+$/, '')
    .replace(/ /g, '_');
  return safe === '' ? 'preset' : safe;
}

function two(n: number): string {
  return String(n).padStart(2, '0');
}

/** Local date and time as YYYYMMDD_hhmmss. */
export function backupStamp(at: Date): string {
  return (
    `${String(at.getFullYear()).padStart(4, '0')}${two(at.getMonth() + 1)}${two(at.getDate())}_` +
    `${two(at.getHours())}${two(at.getMinutes())}${two(at.getSeconds())}`
  );
}

export function manifestSlot(slot: number, image: PresetImage): ManifestSlot {
  const name = presetName(image);
  return { slot, name, color: presetColor(image), file: `slot${String(slot).padStart(3, '0')}_${safeFileName(name)}.vps` };
}

/** Members in their fixed order, whatever order the device record came in. */
function orderedDevice(info: DeviceInfo | null): DeviceInfo | null {
  if (!info) return null;
  const { protocol_version, fw_major, fw_minor, fw_patch, build_flags, product_id, capture_anomalies, axi_canary_trips } = info;
  return { protocol_version, fw_major, fw_minor, fw_patch, build_flags, product_id, capture_anomalies, axi_canary_trips };
}

export function manifestText(createdMs: number, device: DeviceInfo | null, slots: ManifestSlot[]): string {
  const manifest: BackupManifest = {
    created_ms: createdMs,
    device: orderedDevice(device),
    slots: slots.map(({ slot, name, color, file }) => ({ slot, name, color, file })),
  };
  return JSON.stringify(manifest, null, 2);
}

/**
 * The pedal reads a slot that holds no preset as 256 zero bytes, and that is what
 * a backup holds for it: such an image is an empty slot, never a sound to write.
 */
export function isEmptySlotImage(image: readonly number[]): boolean {
  return image.every((byte) => byte === 0);
}

function isWholeSlot(value: unknown): value is number {
  return typeof value === 'number' && Number.isInteger(value) && value >= 0 && value <= 127;
}

/** The `slots` of a manifest text; empty when the text is not JSON or has no such array. */
export function manifestSlots(text: string): unknown[] {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return [];
  }
  if (typeof parsed !== 'object' || parsed === null) return [];
  const slots = (parsed as { slots?: unknown }).slots;
  return Array.isArray(slots) ? slots : [];
}

/**
 * A manifest row the restore can act on: a whole slot number 0–127 and a file
 * name; name and colour fall back to empty and black.
 */
export function restorableRow(row: unknown): ManifestSlot | null {
  if (typeof row !== 'object' || row === null) return null;
  const { slot, name, color, file } = row as Record<string, unknown>;
  if (!isWholeSlot(slot) || typeof file !== 'string') return null;
  return {
    slot,
    name: typeof name === 'string' ? name : '',
    color: typeof color === 'number' && Number.isInteger(color) && color >= 0 && color <= 0xffff ? color : 0,
    file,
  };
}
