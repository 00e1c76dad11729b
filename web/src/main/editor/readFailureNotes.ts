// A failed read of the pedal's sound is said where the sound is shown: over
// the editor's cards while the copy is not trusted, and beside the offline
// prompt when a connect could not read it at all.
import { translate } from '../../i18n';
import { byId } from '../dom';
import { editState } from '../preset/editState';
import { soundModel } from '../preset/soundModel';

export const readNotes = {
  /** The re-read after a preset change failed and is being tried again. Written by presetResync. */
  retrying: false,
};

export function renderReadFailureNotes(): void {
  const error = editState.lastReadError;
  const unread = byId('unread-note');
  if (unread) {
    const { trust } = soundModel;
    const shown = trust !== 'in-step' && editState.editBuffer !== null && error !== null;
    unread.hidden = !shown;
    const key = trust === 'unconfirmed' ? 'edit.unconfirmed' : readNotes.retrying ? 'edit.unread_retrying' : 'edit.unread';
    unread.textContent = shown ? translate(key, { err: error }) : '';
  }
  const reason = byId('editor-offline-reason');
  if (reason) {
    const shown = editState.editBuffer === null && error !== null;
    reason.hidden = !shown;
    reason.textContent = shown ? translate('edit.offline_reason', { err: error }) : '';
  }
}
