// Which sound a read of the pedal's edit buffer is clean against. The pedal
// keeps unsaved edits in its edit buffer across a reconnect, so a read alone
// cannot tell a saved sound from an edited one: a read that becomes the
// baseline is checked against what the playing slot stores, and a slot that
// cannot be read leaves the sound counted as unsaved.
import { invoke } from '../bridge';
import { logEvent } from '../eventLog';
import { editState } from '../preset/editState';
import { asPresetImage, sameImage, type PresetImage } from '../preset/presetImage';

export interface CheckedBaseline {
  /** The clean reference: what the slot stores, else the read itself. */
  base: PresetImage;
  /** Whether the slot stores the sound could not be told. */
  unverified: boolean;
  /** The slot the sound came from, when only the previous connection still knows it; else null. */
  resumedSlot: number | null;
}

/** The sound as the last connection left it, for a pedal that comes back not naming its slot. */
interface EndedSession {
  buffer: PresetImage;
  slot: number | null;
  base: PresetImage;
  unverified: boolean;
}

let endedSession: EndedSession | null = null;

/** The connection ends: keeps what the page knew of the sound it held. */
export function rememberEndedSession(): void {
  const { editBuffer, editingSlot, baselineImage, baselineUnverified } = editState;
  endedSession =
    editBuffer && baselineImage
      ? { buffer: editBuffer.slice(), slot: editingSlot, base: baselineImage.slice(), unverified: baselineUnverified }
      : null;
}

async function readStoredSlot(slot: number): Promise<PresetImage | string> {
  let answer: { slot?: unknown; vps?: unknown } | null;
  try {
    answer = await invoke('preset_read', { slot });
  } catch (error) {
    return String(error);
  }
  if (answer?.slot !== slot) return `preset read answer names slot ${String(answer?.slot)}, not ${slot}`;
  return asPresetImage(answer.vps, 'preset read');
}

/**
 * The baseline for a read image. Without a playing slot there is nothing to
 * compare (a pedal that recalled nothing since power-up), unless the previous
 * connection left this very sound: then its slot, or its baseline, goes on.
 */
export async function checkedBaseline(image: PresetImage): Promise<CheckedBaseline> {
  if (editState.loadedLibraryFile !== null && editState.baselineImage) {
    return { base: editState.baselineImage.slice(), unverified: editState.baselineUnverified, resumedSlot: null };
  }
  let slot = editState.editingSlot;
  let resumedSlot: number | null = null;
  if (slot === null) {
    const ended = endedSession;
    if (!ended || !sameImage(ended.buffer, image)) return { base: image.slice(), unverified: false, resumedSlot: null };
    if (ended.slot === null) return { base: ended.base.slice(), unverified: ended.unverified, resumedSlot: null };
    slot = resumedSlot = ended.slot;
  }
  const stored = await readStoredSlot(slot);
  if (typeof stored === 'string') {
    logEvent(`preset_read (slot ${slot}) failed, the sound counts as unsaved: ${stored}`);
    return { base: image.slice(), unverified: true, resumedSlot };
  }
  return { base: stored, unverified: false, resumedSlot };
}
