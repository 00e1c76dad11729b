// A preset change replaces the sound the pedal plays, and the read that
// follows takes the undo history with it. The pedal is followed; an unsaved
// sound that goes with it is said on the notice line, never dropped silently.
import { on } from '../events';
import { showNotice } from '../notice';
import { isDirty } from '../preset/editState';
import { soundModel } from '../preset/soundModel';
import { keepsUnsavedSound } from './undoHistory';

const SOUND_DROPPED_NOTICE = 'sound-dropped';
const SOUND_DROPPED = 'The pedal changed preset, so your unsaved sound was dropped; it cannot be undone.';
const KEPT_SOUND_DROPPED_BY_SAMPLE_EDITING =
  'The pedal opened sample editing, so your unsaved sound kept for undo was dropped; it cannot be undone.';

/** Causes 0 (the pedal's own controls) and 1 (MIDI); the page's own recalls report 2 and 3. */
export function playerChangedPreset(cause: number): boolean {
  return cause === 0 || cause === 1;
}

/**
 * The change drops a sound stored nowhere: one kept one undo away (by a
 * library load, Set Default or the audition's Cancel, whatever road kept it),
 * or unsaved edits, which the page's own recalls ask about or put back first.
 */
function dropsUnsavedSound(cause: number): boolean {
  // An unread copy is a sound the pedal had already left before this change; that one answered for it.
  if (soundModel.trust === 'unread') return false;
  return keepsUnsavedSound() || (playerChangedPreset(cause) && isDirty());
}

export function sayUnsavedSoundDropped(): void {
  showNotice(SOUND_DROPPED_NOTICE, SOUND_DROPPED);
}

on('presetChanged', ({ cause }) => {
  if (dropsUnsavedSound(cause)) sayUnsavedSoundDropped();
});
// Sample editing takes the history too (right after this event); the sound the pedal plays stays.
on('sampleModeChanged', (entered) => {
  if (entered && keepsUnsavedSound()) showNotice(SOUND_DROPPED_NOTICE, KEPT_SOUND_DROPPED_BY_SAMPLE_EDITING);
});
