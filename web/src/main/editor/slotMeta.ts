// What the pedal last said about each of its preset slots. The cache lives
// for the whole page: a disconnect does not empty it, and a newer reading of
// a slot simply replaces the older one.
import { slotLabel } from './header';
import { SLOT_COUNT } from './presetImage';

export { SLOT_COUNT };

/** One slot's name and colour as `preset_meta_read` answers them. */
export interface PresetMeta {
  slot: number;
  exists: boolean;
  name: string;
  color: number;
}

export const slotMetaCache = new Map<number, PresetMeta>();

/**
 * The pedal's answer taken only in the expected shape; anything else is a
 * failed read, so a bad reply never reaches a row or a cell.
 */
export function asPresetMeta(answer: unknown): PresetMeta | string {
  if (typeof answer !== 'object' || answer === null) return 'preset_meta_read answer is not a record';
  const { slot, exists, name, color } = answer as Record<string, unknown>;
  if (!Number.isInteger(slot) || (slot as number) < 0 || (slot as number) >= SLOT_COUNT) {
    return 'preset_meta_read answer has no slot number';
  }
  if (typeof exists !== 'boolean' || typeof name !== 'string') {
    return 'preset_meta_read answer has no name';
  }
  if (!Number.isInteger(color) || (color as number) < 0 || (color as number) > 0xffff) {
    return 'preset_meta_read answer has no colour';
  }
  return { slot: slot as number, exists, name, color: color as number };
}

/** The name a list row shows. */
export function rowName(meta: PresetMeta): string {
  if (!meta.exists) return '(empty)';
  return meta.name === '' ? '(unnamed)' : meta.name;
}

/** The name a sentence quotes: an empty one (also of an empty slot) reads "(unnamed)". */
export function quotedName(meta: PresetMeta): string {
  return meta.name === '' ? '(unnamed)' : meta.name;
}

/** A slot with its cached name, as a bank cell and the picker's preview show it. */
export function cellText(slot: number, meta: PresetMeta | undefined | null): string {
  return `${slotLabel(slot)} ${meta?.name ?? ''}`;
}
