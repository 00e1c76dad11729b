// Which long jobs hold the link: a Disconnect stops Backup ALL and Restore ALL after the
// call on the wire, while a drive write and a copy into the library run on.
import { afterEach, describe, expect, it } from 'vitest';
import { pedalJobRunning, startLongJob, stopPedalJobs, type LongJob, type LongJobKind } from '../src/main/longJobs';

let jobs: LongJob[] = [];

afterEach(() => {
  for (const job of jobs) job.end();
  jobs = [];
});

describe('a disconnect and the long jobs', () => {
  it.each<[LongJobKind, boolean]>([
    ['backup', true],
    ['restore', true],
    ['drive', false],
    ['copy', false],
  ])('%s talks to the pedal: %s', (kind, pedal) => {
    const [job] = (jobs = [startLongJob(kind)]);
    expect(pedalJobRunning()).toBe(pedal);
    stopPedalJobs();
    expect(job!.stopped).toBe(pedal);
  });
});
