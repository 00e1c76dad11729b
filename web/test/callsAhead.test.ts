import { describe, expect, it } from 'vitest';
import { callsAhead } from '../src/main/callsAhead';
import { nextTask } from './support';

/** Calls that answer only when told to, noting the order they were asked for. */
function heldCalls() {
  const asked: number[] = [];
  const answers = new Map<number, { resolve: (v: string) => void; reject: (e: unknown) => void }>();
  const call = (index: number) =>
    new Promise<string>((resolve, reject) => {
      asked.push(index);
      answers.set(index, { resolve, reject });
    });
  return { asked, answers, call };
}

describe('callsAhead', () => {
  it('asks in order, at most `ahead` beyond the one awaited, and hands outcomes back in order', async () => {
    const { asked, answers, call } = heldCalls();
    const outcomes: unknown[] = [];
    const done = (async () => {
      for await (const outcome of callsAhead(6, call, 2)) outcomes.push(outcome);
    })();
    await nextTask();
    expect(asked).toEqual([0, 1, 2]);
    // Answers arriving out of order still come back in order.
    answers.get(2)!.resolve('c');
    answers.get(1)!.reject('refused');
    await nextTask();
    expect(outcomes).toEqual([]);
    answers.get(0)!.resolve('a');
    await nextTask();
    // Three taken at once; now 3 is awaited with two beyond it.
    expect(outcomes).toHaveLength(3);
    expect(asked).toEqual([0, 1, 2, 3, 4, 5]);
    for (const index of [3, 4, 5]) answers.get(index)!.resolve(String(index));
    await done;
    expect(outcomes).toEqual([
      { ok: true, value: 'a' },
      { ok: false, error: 'refused' },
      { ok: true, value: 'c' },
      { ok: true, value: '3' },
      { ok: true, value: '4' },
      { ok: true, value: '5' },
    ]);
  });

  it('asks for nothing more once the consumer stops, and the calls left behind fail quietly', async () => {
    const { asked, answers, call } = heldCalls();
    const done = (async () => {
      for await (const outcome of callsAhead(100, call, 3)) if (!outcome.ok) return;
    })();
    await nextTask();
    answers.get(0)!.reject('silent pedal');
    await done;
    for (const index of [1, 2, 3]) answers.get(index)!.reject('late');
    await nextTask();
    expect(asked).toEqual([0, 1, 2, 3]);
  });

  it('takes a call that throws as a failed outcome, and an empty count as nothing', async () => {
    const outcomes: unknown[] = [];
    for await (const outcome of callsAhead(2, (index) => {
      if (index === 0) throw new Error('bad');
      return Promise.resolve(index);
    })) {
      outcomes.push(outcome);
    }
    expect(outcomes).toEqual([
      { ok: false, error: new Error('bad') },
      { ok: true, value: 1 },
    ]);
    for await (const outcome of callsAhead(0, () => Promise.resolve(1))) outcomes.push(outcome);
    expect(outcomes).toHaveLength(2);
  });
});
