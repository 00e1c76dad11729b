// The bulk roads' pace: a few calls asked for ahead of the one awaited. The back
// end runs short commands one at a time in the order they were asked for, so
// the link goes straight on to the next request instead of idling while an
// answer crosses to the page and the next call crosses back.

/** How many calls wait queued behind the one on the wire. */
export const CALLS_AHEAD = 3;

export type Outcome<T> = { ok: true; value: T } | { ok: false; error: unknown };

function settle<T>(call: () => Promise<T>): Promise<Outcome<T>> {
  let promise: Promise<T>;
  try {
    promise = call();
  } catch (error) {
    promise = Promise.reject(error);
  }
  return promise.then(
    (value) => ({ ok: true, value }),
    (error: unknown) => ({ ok: false, error }),
  );
}

/**
 * Asks for `call(0)` … `call(count - 1)` in order, keeping up to `ahead` of
 * them asked for beyond the one awaited, and hands their outcomes back in that
 * order. A consumer that stops (break, return, throw) asks for nothing more;
 * the calls already asked for, at most `ahead`, still run and their outcomes go
 * nowhere.
 */
export async function* callsAhead<T>(
  count: number,
  call: (index: number) => Promise<T>,
  ahead = CALLS_AHEAD,
): AsyncGenerator<Outcome<T>, void, undefined> {
  const asked: Array<Promise<Outcome<T>>> = [];
  let next = 0;
  for (let index = 0; index < count; index++) {
    while (next < count && next <= index + ahead) {
      const at = next++;
      asked.push(settle(() => call(at)));
    }
    yield await asked.shift()!;
  }
}
