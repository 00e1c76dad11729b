// The page's copy of the pedal's edit buffer and where it came from. One
// object, so every module sees the same values; the comments say who writes.
import { sameImage, withPresetName, type PresetImage } from './presetImage';

/** The non-byte facts an undo entry restores with a whole-image change. */
export interface BufferMeta {
  libFile: string | null;
  name: string | null;
  base: PresetImage | null;
  /** Whether that base was unverified (see EditState). */
  baseUnverified: boolean;
}

export interface EditState {
  /** The pedal's edit buffer; replaced whole only by readEditBuffer; null while not synchronised. */
  editBuffer: PresetImage | null;
  /** The slot the pedal last reported as recalled or engaged. */
  editingSlot: number | null;
  /** The library file the buffer holds (loaded from it or last saved to it). */
  loadedLibraryFile: string | null;
  /**
   * What the sound's slot (or library file) stores, as last read, loaded or
   * saved: the reference of the unsaved mark. Always a copy of its own.
   */
  baselineImage: PresetImage | null;
  /**
   * Whether the slot stores the baseline could not be told (its read failed):
   * the sound counts as unsaved until a save or a load sets a baseline.
   */
  baselineUnverified: boolean;
  /** The name typed into the header and not yet written anywhere. */
  pendingName: string | null;
  /** The page wrote a whole image into the edit buffer during this connection. */
  appWroteBuffer: boolean;
  /** The pedal was seen engaged with a synchronised buffer outside sample mode. */
  seenEngaged: boolean;
  /** The pedal shows its sample-editing screen; written only by setSampleMode. */
  sampleMode: boolean;
  /** Monotonic time of the last "hid://preset-change"; never reset. */
  lastPresetChangeAt: number;
  /** Global settings 256 and 257 as read; null while unread or unsupported. */
  globalSettings: Map<number, number> | null;
  /** UTIL changes waiting for Apply, global settings and image bytes alike. */
  stagedChanges: Map<number, number>;
  /** The error of the latest failed edit-buffer read; null once one succeeds. Written by editBuffer. */
  lastReadError: string | null;
  /** An audition plays a slot in place of the edited sound. Written by the audition. */
  auditioning: boolean;
}

function startValues(): EditState {
  return {
    editBuffer: null,
    editingSlot: null,
    loadedLibraryFile: null,
    baselineImage: null,
    baselineUnverified: false,
    pendingName: null,
    appWroteBuffer: false,
    seenEngaged: false,
    sampleMode: false,
    lastPresetChangeAt: 0,
    globalSettings: null,
    stagedChanges: new Map(),
    lastReadError: null,
    auditioning: false,
  };
}

export const editState: EditState = startValues();

/** Back to the state of a page that never saw a pedal; the staged map stays the same object. */
export function resetEditState(): void {
  const { stagedChanges } = editState;
  Object.assign(editState, startValues(), { stagedChanges });
  stagedChanges.clear();
}

/** A copy of the buffer with the pending name written in, or null. */
export function currentImage(): PresetImage | null {
  const { editBuffer, pendingName } = editState;
  if (!editBuffer) return null;
  return pendingName === null ? editBuffer.slice() : withPresetName(editBuffer, pendingName);
}

/**
 * A sound, with its pending name written in, differs from the baseline it was
 * shown against, or that baseline is unverified: no slot or file stores it.
 */
export function soundUnsaved(buffer: ArrayLike<number>, meta: Omit<BufferMeta, 'libFile'>): boolean {
  if (!meta.base) return false;
  const image = meta.name === null ? buffer : withPresetName(buffer, meta.name);
  return meta.baseUnverified || !sameImage(image, meta.base);
}

/** The buffer differs from the baseline in at least one byte, or the baseline is unverified. */
export function isDirty(): boolean {
  const { editBuffer, pendingName, baselineImage, baselineUnverified } = editState;
  if (!editBuffer) return false;
  return soundUnsaved(editBuffer, { name: pendingName, base: baselineImage, baseUnverified: baselineUnverified });
}

/** A sound was saved or loaded: what it is stored as is now known. */
export function setBaseline(image: ArrayLike<number>, unverified = false): void {
  editState.baselineImage = Array.from(image);
  editState.baselineUnverified = unverified;
}

export function bufferMeta(): BufferMeta {
  return {
    libFile: editState.loadedLibraryFile,
    name: editState.pendingName,
    base: editState.baselineImage ? editState.baselineImage.slice() : null,
    baseUnverified: editState.baselineUnverified,
  };
}

/**
 * A slot was written by another road than the editor's save (a restore, a
 * library file placed into it). When it is the slot being edited, its new
 * sound is the clean baseline: the editor then shows its own sound as edited
 * against it, so an Overwrite never silently undoes that write. True when the
 * baseline moved.
 */
export function slotRewritten(slot: number, image: ArrayLike<number>): boolean {
  const { editBuffer, editingSlot, loadedLibraryFile } = editState;
  if (!editBuffer || editingSlot !== slot || loadedLibraryFile !== null) return false;
  setBaseline(image);
  return true;
}
