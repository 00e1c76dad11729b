// The event log as a user reads it, for tests that check what the page logged.

export function logText(): string {
  return document.getElementById('event-log')?.textContent ?? '';
}

/** The log's lines without their time stamps, newest first, as the log shows them. */
export function logLines(): string[] {
  return logText()
    .split('\n')
    .filter((line) => line !== '')
    .map((line) => line.replace(/^\d\d:\d\d:\d\d\.\d\d\d {2}/, ''));
}

/** The log's lines without their time stamps, in the order they were logged. */
export function logLinesOldestFirst(): string[] {
  return logLines().reverse();
}
