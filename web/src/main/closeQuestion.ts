// The window's close asks first while a long job runs, as a bank switch asks
// before unsaved edits are dropped; with none running the window closes at once.
// The question shows above the busy box and follows the jobs while it is open: once
// the last has ended it says so, and closing then loses nothing.
import { translate } from '../i18n';
import { invoke, onCloseRequest } from './bridge';
import { closeConfirmDialog, openConfirm } from './confirmDialog';
import { byId } from './dom';
import { logEvent } from './eventLog';
import { runningLongJobs, watchLongJobs } from './longJobs';
import { joinStartup } from './startup';

/** The question for what runs now, or null when nothing runs. */
function closeQuestionText(): string | null {
  const jobs = runningLongJobs();
  if (jobs.length === 0) return null;
  return [...jobs.map((job) => translate(`close.${job}`)), translate('close.ask')].join(' ');
}

/** Ends the program; the shell lets a command on the wire finish before the process goes. */
function closeWindow(): void {
  logEvent('window closed from the close question');
  void invoke('plugin:process|exit', { code: 0 }).catch((error: unknown) => logEvent(`close failed: ${String(error)}`));
}

/** Stops following the jobs; set while the question is open. */
let stopWatching: (() => void) | null = null;

function questionOpen(): boolean {
  const modal = byId('confirm-modal');
  return modal !== null && !modal.hidden;
}

function ask(question: string, okLabel: string): void {
  const asked = question;
  openConfirm(question, okLabel, closeWindow);
  stopWatching?.();
  stopWatching = watchLongJobs(() => {
    // Another question took the dialog, or it was answered: nothing to follow.
    if (!questionOpen() || byId('confirm-msg')?.textContent !== asked) {
      stopWatching?.();
      stopWatching = null;
      return;
    }
    const now = closeQuestionText();
    if (now === asked) return;
    stopWatching?.();
    stopWatching = null;
    if (now === null) ask(translate('close.ended'), translate('close.now'));
    else ask(now, 'Close anyway');
  });
}

/** The shell's question before the window closes: true closes it now. */
export function answerCloseRequest(): boolean {
  const question = closeQuestionText();
  if (question === null) {
    if (stopWatching !== null && questionOpen()) closeConfirmDialog();
    return true;
  }
  ask(question, 'Close anyway');
  return false;
}

joinStartup({ name: 'close-question', phase: 'listen', place: 90, run: () => onCloseRequest(answerCloseRequest) });
