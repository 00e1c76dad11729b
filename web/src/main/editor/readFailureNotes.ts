// A failed read of the pedal's sound is said where the sound is shown: over
// the editor's cards after the pedal changed preset, and beside the offline
// prompt when a connect could not read it at all.
import { translate } from '../../i18n';
import { byId } from '../dom';
import { editState } from '../preset/editState';

export const readNotes = {
  /** The re-read after a preset change failed and is being tried again. Written by presetResync. */
  retrying: false,
};

export function renderReadFailureNotes(): void {
  const error = editState.lastReadError;
  const unread = byId('unread-note');
  if (unread) {
    const shown = editState.soundUnread && editState.editBuffer !== null && error !== null;
    unread.hidden = !shown;
    unread.textContent = shown ? translate(readNotes.retrying ? 'edit.unread_retrying' : 'edit.unread', { err: error }) : '';
  }
  const reason = byId('editor-offline-reason');
  if (reason) {
    const shown = editState.editBuffer === null && error !== null;
    reason.hidden = !shown;
    reason.textContent = shown ? translate('edit.offline_reason', { err: error }) : '';
  }
}
