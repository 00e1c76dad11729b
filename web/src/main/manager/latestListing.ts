// One listing of each kind at a time. A request made while one runs waits for it, and of
// the requests made meanwhile only the newest lists again; an answer lands only when no
// newer request was made since, so the list shows one answer, the latest.

/** The answer of a listing that a newer request replaced: nothing to show. */
export const SUPERSEDED = Symbol('superseded');

interface Lane {
  running: Promise<unknown> | null;
  newest: number;
}

const lanes = new Map<string, Lane>();

/** Runs `list` for `key` once no listing of that key runs; SUPERSEDED when a newer request came. */
export async function latestListing<T>(key: string, list: () => Promise<T>): Promise<T | typeof SUPERSEDED> {
  let lane = lanes.get(key);
  if (!lane) {
    lane = { running: null, newest: 0 };
    lanes.set(key, lane);
  }
  const ticket = ++lane.newest;
  while (lane.running) {
    await lane.running.catch(() => undefined);
    if (ticket !== lane.newest) return SUPERSEDED;
  }
  const call = list();
  lane.running = call;
  try {
    const answer = await call;
    return ticket === lane.newest ? answer : SUPERSEDED;
  } catch (error) {
    if (ticket !== lane.newest) return SUPERSEDED;
    throw error;
  } finally {
    if (lane.running === call) lane.running = null;
  }
}
