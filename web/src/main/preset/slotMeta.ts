// What the page knows of each slot's preset, shared by the slot list, the
// footswitch banks and the picker: the cache, the check of the pedal's answer
// about a slot, and the texts a slot is shown by.
import { SLOT_COUNT } from './presetImage';
import { visibleText } from '../visibleText';

export { SLOT_COUNT };

/** Result of `preset_meta_read`. */
export interface PresetMeta {
  slot: number;
  exists: boolean;
  name: string;
  color: number;
}

/** Entries are only ever overwritten, never dropped. */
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

/** A slot number as the header, the lists, the bank grid and the picker show it: three digits. */
export function slotLabel(slot: number): string {
  return String(slot).padStart(3, '0');
}

/** The name a list row shows. */
export function rowName(meta: PresetMeta): string {
  if (!meta.exists) return '(empty)';
  return meta.name === '' ? '(unnamed)' : visibleText(meta.name);
}

/** The name a sentence quotes: an empty one (also of an empty slot) reads "(unnamed)". */
export function quotedName(meta: PresetMeta): string {
  return meta.name === '' ? '(unnamed)' : visibleText(meta.name);
}

/** A slot with its cached name, as a bank cell and the picker's preview show it. */
export function cellText(slot: number, meta: PresetMeta | undefined | null): string {
  return `${slotLabel(slot)} ${visibleText(meta?.name ?? '')}`;
}
