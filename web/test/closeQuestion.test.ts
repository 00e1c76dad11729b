// The window's close while a long job runs: the page asks, as a bank switch does;
// with nothing running the window closes at once.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { applyDictionary } from '../src/i18n';
import { answerCloseRequest } from '../src/main/closeQuestion';
import { bindConfirmDialog, openConfirm } from '../src/main/confirmDialog';
import { invoke } from '../src/main/bridge';
import { startLongJob, type LongJob, type LongJobKind } from '../src/main/longJobs';
import { FakeBridge, dialogShown, el, loadPage } from './support';

let bridge: FakeBridge;
let jobs: LongJob[] = [];

beforeEach(() => {
  loadPage();
  applyDictionary();
  bindConfirmDialog();
  bridge = new FakeBridge().install();
  bridge.answers.set('plugin:process|exit', async () => null);
});

afterEach(() => {
  for (const job of jobs) job.end();
  jobs = [];
  delete window.__VESPARO_BRIDGE__;
});

describe('closing the window', () => {
  it.each<[string, LongJobKind[], string | null]>([
    ['nothing runs', [], null],
    ['Backup ALL runs', ['backup'], 'Backup all slots is still running; closing now saves no backup.'],
    ['Restore ALL runs', ['restore'], 'Restore ALL is still running; closing now leaves the rest of the slots as they are.'],
    [
      'a drive write runs',
      ['drive'],
      'A write to the pedal’s drive is still running; the program finishes it before it ends, so that file is written whole.',
    ],
    [
      'a dropped file is copied into the library',
      ['copy'],
      'A copy into the library on this computer is still running; closing now leaves that file out of the library.',
    ],
  ])('%s', (_what, kinds, told) => {
    jobs = kinds.map(startLongJob);
    const closesNow = answerCloseRequest();
    expect(closesNow).toBe(told === null);
    expect(dialogShown()).toBe(told !== null);
    if (told !== null) expect(el('confirm-msg').textContent).toBe(`${told} Close the window anyway?`);
    expect(bridge.calls).toEqual([]);
  });

  it('Close anyway ends the program; Cancel leaves the window and the job', () => {
    jobs = [startLongJob('restore')];
    answerCloseRequest();
    el('confirm-cancel').click();
    expect(bridge.calls).toEqual([]);
    answerCloseRequest();
    expect(el('confirm-ok').textContent).toBe('Close anyway');
    el('confirm-ok').click();
    expect(bridge.calls).toEqual([{ command: 'plugin:process|exit', args: { code: 0 } }]);
  });

  it('the open question follows the jobs: a job that ends leaves the others, the last one says closing loses nothing', () => {
    const [restore, drive] = (jobs = [startLongJob('restore'), startLongJob('drive')]);
    answerCloseRequest();
    expect(el('confirm-msg').textContent).toMatch(
      /^Restore ALL is still running; .* A write to the pedal’s drive .* Close the window anyway\?$/,
    );
    restore!.end();
    expect(el('confirm-msg').textContent).toBe(
      'A write to the pedal’s drive is still running; the program finishes it before it ends, so that file is written whole. Close the window anyway?',
    );
    drive!.end();
    expect(el('confirm-msg').textContent).toBe('Nothing is running any more; closing now loses nothing. Close the window?');
    expect(el('confirm-ok').textContent).toBe('Close');
    el('confirm-ok').click();
    expect(bridge.calls).toEqual([{ command: 'plugin:process|exit', args: { code: 0 } }]);
  });

  it('a question put in its place by another part is left alone when the jobs end', () => {
    const [drive] = (jobs = [startLongJob('drive')]);
    answerCloseRequest();
    openConfirm('Discard your edits?', 'Discard', () => {});
    drive!.end();
    expect(el('confirm-msg').textContent).toBe('Discard your edits?');
  });

  it('a drive write counts from the moment it is asked for until it is answered', async () => {
    let answer = (): void => {};
    bridge.answers.set('storage_import_wav', () => new Promise((resolve) => (answer = () => resolve('ok'))));
    bridge.answers.set('storage_slots', async () => []);
    const listing = invoke('storage_slots');
    expect(answerCloseRequest()).toBe(true);
    await listing;
    const writing = invoke('storage_import_wav');
    expect(answerCloseRequest()).toBe(false);
    answer();
    await writing;
    el('confirm-cancel').click();
    expect(answerCloseRequest()).toBe(true);
  });
});
