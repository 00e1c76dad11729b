// The window's close asks first while a long job runs, as a bank switch asks
// before unsaved edits are dropped; with none running the window closes at once.
import { translate } from '../i18n';
import { invoke, onCloseRequest } from './bridge';
import { openConfirm } from './confirmDialog';
import { logEvent } from './eventLog';
import { runningLongJobs } from './longJobs';
import { joinStartup } from './startup';

/** The question for what runs now, or null when the window may close. */
function closeQuestionText(): string | null {
  const jobs = runningLongJobs();
  if (jobs.length === 0) return null;
  return [...jobs.map((job) => translate(`close.${job}`)), translate('close.ask')].join(' ');
}

/** The shell's question before the window closes: true closes it now. */
export function answerCloseRequest(): boolean {
  const question = closeQuestionText();
  if (question === null) return true;
  openConfirm(question, 'Close anyway', () => {
    logEvent('window closed while a long job ran');
    void invoke('plugin:process|exit', { code: 0 }).catch((error: unknown) => logEvent(`close failed: ${String(error)}`));
  });
  return false;
}

joinStartup({ name: 'close-question', phase: 'listen', place: 90, run: () => onCloseRequest(answerCloseRequest) });
