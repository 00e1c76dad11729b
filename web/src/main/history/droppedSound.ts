// A preset change the player makes on the pedal (its own controls, or MIDI)
// replaces the sound it plays, and the read that follows takes the undo
// history with it. The player's action wins; an unsaved sound it throws away
// is said on the notice line, never dropped silently.
import { on } from '../events';
import { showNotice } from '../notice';
import { isDirty } from '../preset/editState';
import { soundModel } from '../preset/soundModel';
import { undoHistory } from './undoHistory';

const SOUND_DROPPED_NOTICE = 'sound-dropped';
const SOUND_DROPPED = 'The pedal changed preset, so your unsaved sound was dropped; it cannot be undone.';

/** Causes 0 (the pedal's own controls) and 1 (MIDI); the page's own recalls report 2 and 3. */
export function playerChangedPreset(cause: number): boolean {
  return cause === 0 || cause === 1;
}

/**
 * The page holds a sound stored nowhere: unsaved edits, or the user's sound
 * an audition's write-back left one undo away.
 */
function holdsUnsavedSound(): boolean {
  // An unread copy is a sound the pedal had already left before this change; that one answered for it.
  if (soundModel.trust === 'unread') return false;
  return isDirty() || undoHistory.undoStack.some((step) => step.kind === 'buffer' && step.label === 'audition');
}

export function sayUnsavedSoundDropped(): void {
  showNotice(SOUND_DROPPED_NOTICE, SOUND_DROPPED);
}

on('presetChanged', ({ cause }) => {
  if (playerChangedPreset(cause) && holdsUnsavedSound()) sayUnsavedSoundDropped();
});
