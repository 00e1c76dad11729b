// What the page knows of each slot's preset, shared by the slot list and the
// footswitch banks. Entries are only ever overwritten, never dropped.

/** Result of `preset_meta_read`. */
export interface PresetMeta {
  slot: number;
  exists: boolean;
  name: string;
  color: number;
}

export const slotMetaCache = new Map<number, PresetMeta>();
