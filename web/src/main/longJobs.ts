// The long jobs a user would lose part-way by closing the window or ending the
// link: Backup ALL, Restore ALL, a write to the pedal's drive and a dropped file's
// copy into the library on this computer. The window's close asks first while one
// runs; a job that talks to the pedal stops asking for more once it is told to stop
// (Cancel, Disconnect).

export type LongJobKind = 'backup' | 'restore' | 'drive' | 'copy';

const PEDAL_JOBS: ReadonlySet<LongJobKind> = new Set(['backup', 'restore']);

export interface LongJob {
  readonly kind: LongJobKind;
  /** Set once the job should stop after the call on the wire. */
  readonly stopped: boolean;
  stop(): void;
  /** The job has ended; it no longer counts as running. */
  end(): void;
}

const running = new Set<LongJob>();
const watchers = new Set<() => void>();

/** Calls `watcher` whenever a job starts or ends; returns the call that stops it. */
export function watchLongJobs(watcher: () => void): () => void {
  watchers.add(watcher);
  return () => watchers.delete(watcher);
}

function jobsChanged(): void {
  for (const watcher of [...watchers]) watcher();
}

export function startLongJob(kind: LongJobKind): LongJob {
  let stopped = false;
  const job: LongJob = {
    kind,
    get stopped() {
      return stopped;
    },
    stop() {
      stopped = true;
    },
    end() {
      if (running.delete(job)) jobsChanged();
    },
  };
  running.add(job);
  jobsChanged();
  return job;
}

/** The kinds running now, each once, in the order they started. */
export function runningLongJobs(): LongJobKind[] {
  return [...new Set([...running].map((job) => job.kind))];
}

/** Tells every job that talks to the pedal to stop after the call on the wire. */
export function stopPedalJobs(): void {
  for (const job of running) if (PEDAL_JOBS.has(job.kind)) job.stop();
}

/** True while a job holds the link with calls of its own. */
export function pedalJobRunning(): boolean {
  return [...running].some((job) => PEDAL_JOBS.has(job.kind));
}
