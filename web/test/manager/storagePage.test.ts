import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { commandsCalled, localWav, slot, startManagerPages, wavInfo } from './managerFixture';
import { el, flushPromises } from '../support';

// The mirror's wave display and the library list stand in.
vi.mock('../../src/mirror/oscWave');
vi.mock('../../src/main/manager/libraryList');

type Page = Awaited<ReturnType<typeof startManagerPages>>;
let page: Page;

function rowTexts(id: string): string[][] {
  return [...el(id).querySelectorAll('tr')].map((row) =>
    [...row.querySelectorAll('td')].map((cell) => [...cell.childNodes].map((n) => n.textContent).join(' | ')),
  );
}

async function selectRows(kind: 'table' | 'sample', slotIndex: number, localIndex?: number) {
  (el(`storage-slot-list-${kind}`).querySelectorAll('tr')[slotIndex] as HTMLElement).click();
  if (localIndex !== undefined) {
    (el(`storage-local-list-${kind}`).querySelectorAll('tr')[localIndex] as HTMLElement).click();
  }
}

beforeEach(async () => {
  page = await startManagerPages();
});

afterEach(() => {
  vi.useRealTimers();
  delete window.__VESPARO_BRIDGE__;
});

describe('the slot lists', () => {
  it('label the slots with their wave numbers and describe each file', async () => {
    page.bridge.answers.set('storage_slots', async () => [
      slot('sample', 1, {
        wav: wavInfo({ file_name: 'bass.wav', frames: 96000, icmt: 'vesparo,1,440', detail: '2.0s' }),
      }),
      slot('sample', 2, { wav: wavInfo({ file_name: 'bad.wav', valid: false, detail: 'not 16-bit' }) }),
      slot('sample', 3, { extra_files: ['._bass.wav', 'old.wav'] }),
      slot('sample', 10, { wav: wavInfo({ file_name: '<b>x</b>.wav', detail: '1.0s' }) }),
    ]);
    await page.storage.refreshStorageSlots('sample');
    expect(rowTexts('storage-slot-list-sample')).toEqual([
      ['SAMPLE1 (91)', 'bass.wav | A4 · 4.0s'],
      ['SAMPLE2 (92)', 'bad.wav | rejected: not 16-bit'],
      ['SAMPLE3 (93)', '(empty) | extra files: ._bass.wav, old.wav — the pedal may read the wrong one'],
      ['SAMPLE10 (100)', '<b>x</b>.wav | 1.0s'],
    ]);
    const list = el('storage-slot-list-sample');
    expect(list.querySelector('b')).toBeNull();
    const details = list.querySelectorAll('.wav-detail, .wav-bad, .wav-warn');
    expect([...details].map((d) => d.className)).toEqual(['wav-detail', 'wav-bad', 'wav-warn', 'wav-detail']);
    expect((details[0] as HTMLElement).title).toBe('48000Hz 16bit 1ch 96000smp — 2.0s');
    expect(page.storeUserWaveNames).toHaveBeenCalledWith('sample', [
      'bass.wav',
      'bad.wav',
      null,
      null,
      null,
      null,
      null,
      null,
      null,
      '<b>x</b>.wav',
    ]);
    expect(page.bridge.calls[0]).toEqual({ command: 'storage_slots', args: { kind: 'sample' } });
  });

  it('a table slot shows the back end detail even with a pitch comment', async () => {
    page.bridge.answers.set('storage_slots', async () => [
      slot('table', 1, { wav: wavInfo({ frames: 16384, icmt: 'a,b,440', detail: '64×256' }) }),
    ]);
    await page.storage.refreshStorageSlots('table');
    expect(rowTexts('storage-slot-list-table')).toEqual([['TABLE1 (81)', 'pad.wav | 64×256']]);
  });

  it('a failed listing shows in the status line; the next good one clears it', async () => {
    page.bridge.answers.set('storage_slots', async () => {
      throw 'drive not mounted';
    });
    await page.storage.refreshStorageSlots('table');
    expect(el('storage-status-table').textContent).toBe('slots failed: drive not mounted');
    page.bridge.answers.set('storage_slots', async () => [slot('table', 1)]);
    await page.storage.refreshStorageSlots('table');
    expect(el('storage-status-table').textContent).toBe('');
  });

  it('without the drive, the slot refresh does nothing while the local one still lists', async () => {
    page.connection.storageMount = null;
    el('storage-slots-refresh-table').click();
    el('storage-local-refresh-table').click();
    await flushPromises();
    expect(commandsCalled(page.bridge)).toEqual(['storage_local_list']);
  });

  it('all four lists start at once', async () => {
    page.storage.refreshStorageLists();
    expect(commandsCalled(page.bridge).sort()).toEqual([
      'storage_local_list',
      'storage_local_list',
      'storage_slots',
      'storage_slots',
    ]);
  });
});

describe('the local lists', () => {
  it('show importable files, refused ones and the empty folder', async () => {
    page.bridge.answers.set('storage_local_list', async () => [
      localWav({ file_name: 'voice.wav', converted: true, f0: 220, frames: 48000 }),
      localWav({ file_name: 'long.wav', importable: false, note: 'longer than 15 s' }),
    ]);
    await page.storage.refreshStorageLocal('table');
    expect(rowTexts('storage-local-list-table')).toEqual([
      ['voice.wav | A3 · 64 cycles'],
      ["long.wav | can't import: longer than 15 s"],
    ]);
    expect(page.bridge.calls[0]!.args).toEqual({ kind: 'table', method: 'auto' });

    page.bridge.answers.set('storage_local_list', async () => []);
    await page.storage.refreshStorageLocal('sample');
    expect(page.bridge.calls[1]!.args).toEqual({ kind: 'sample' });
    expect(rowTexts('storage-local-list-sample')).toEqual([['(empty — put .wav files here with Open folder, then Refresh)']]);
  });

  it('a file that cannot be imported keeps "← Slot" disabled', async () => {
    page.bridge.answers.set('storage_slots', async () => [slot('table', 1)]);
    page.bridge.answers.set('storage_local_list', async () => [localWav({ importable: false, note: 'x' })]);
    await page.storage.refreshStorageSlots('table');
    await page.storage.refreshStorageLocal('table');
    await selectRows('table', 0, 0);
    expect(el<HTMLButtonElement>('storage-to-slot-table').disabled).toBe(true);
    expect(el<HTMLButtonElement>('storage-to-lib-table').disabled).toBe(true);
    expect(el<HTMLButtonElement>('storage-del-table').disabled).toBe(true);
  });
});

describe('overlapping listings', () => {
  // Each call of the command waits until the test answers it, in any order.
  function heldAnswers(command: string) {
    const pending: Array<(answer: unknown) => void> = [];
    page.bridge.answers.set(command, () => new Promise((resolve) => pending.push(resolve)));
    return pending;
  }

  it.each([
    ['local', 'storage_local_list', 'storage-local-refresh-table', 'storage-local-list-table', localWav],
    ['slot', 'storage_slots', 'storage-slots-refresh-table', 'storage-slot-list-table', () => slot('table', 1)],
  ] as const)(
    'the %s list: one call at a time, and only the newest request lands, once',
    async (_, command, refresh, list, row) => {
      const pending = heldAnswers(command);
      el(refresh).click();
      el(refresh).click();
      el(refresh).click();
      await flushPromises();
      expect(commandsCalled(page.bridge)).toEqual([command]);
      pending[0]([row()]);
      await flushPromises();
      // The answer asked for before the later clicks never shows; one more call runs for them.
      expect(el(list).querySelectorAll('tr:not(.pane-work)')).toHaveLength(0);
      expect(commandsCalled(page.bridge)).toEqual([command, command]);
      pending[1]([row()]);
      await flushPromises();
      expect(el(list).querySelectorAll('tr')).toHaveLength(1);
    },
  );

  it('a method change while the tables are listed shows the listing made with the new method', async () => {
    const pending = heldAnswers('storage_local_list');
    el('storage-local-refresh-table').click();
    const select = el<HTMLSelectElement>('storage-method-table');
    select.value = 'pitch';
    select.dispatchEvent(new Event('change'));
    await flushPromises();
    pending[0]([localWav({ file_name: 'auto.wav' })]);
    await flushPromises();
    expect(page.bridge.calls.map((call) => call.args)).toEqual([
      { kind: 'table', method: 'auto' },
      { kind: 'table', method: 'pitch' },
    ]);
    pending[1]([localWav({ file_name: 'pitch.wav' })]);
    await flushPromises();
    expect(rowTexts('storage-local-list-table').map((cells) => cells[0].split(' | ')[0])).toEqual(['pitch.wav']);
  });
});

describe('the table method', () => {
  it.each([
    ['slice', 'slice'],
    ['pitch', 'pitch'],
    ['Slice', 'auto'],
    ['', 'auto'],
  ])('stored "%s" starts as %s', async (stored, method) => {
    page = await startManagerPages({ stored: { 'storage.tableMethod': stored } });
    expect(page.storage.storageState.tableMethod).toBe(method);
    expect(el<HTMLSelectElement>('storage-method-table').value).toBe(method);
  });

  it('a change is kept and lists the local tables again with it', async () => {
    const select = el<HTMLSelectElement>('storage-method-table');
    select.value = 'slice';
    select.dispatchEvent(new Event('change'));
    await flushPromises();
    expect(window.localStorage.getItem('storage.tableMethod')).toBe('slice');
    expect(page.bridge.calls).toEqual([{ command: 'storage_local_list', args: { kind: 'table', method: 'slice' } }]);
  });
});

describe('what a pane says while its list is not in', () => {
  const LISTING = 'listing the folder…';
  const EMPTY = '(empty — put .wav files here with Open folder, then Refresh)';
  const COPYING = 'copying 2 dropped file(s) into this folder…';
  type Answer = { resolve: (value: unknown) => void; reject: (error: unknown) => void };

  // Each call of the command waits until the test answers it.
  function held(command: string): Answer[] {
    const pending: Answer[] = [];
    page.bridge.answers.set(command, () => new Promise((resolve, reject) => pending.push({ resolve, reject })));
    return pending;
  }

  function listingProgress(kind: string, done: number, total: number) {
    page.bridge.emit('storage://listing-progress', { kind, done, total });
  }

  // Two WAV files dropped on the tables pane, their copy held.
  async function dropTwoTables(): Promise<Answer[]> {
    const copies = held('import_dropped');
    document.elementFromPoint = vi.fn(() => el('storage-local-pane-table'));
    void page.drop.importDroppedPaths(['/d/a.wav', '/d/b.wav'], { x: 1, y: 1 });
    await flushPromises();
    return copies;
  }

  async function answerTables(entries: unknown[]) {
    page.bridge.answers.set('storage_local_list', async () => entries);
    await page.storage.refreshStorageLocal('table');
  }

  it.each([
    ['a listing under way', 'storage-local-list-table', (): void => void page.storage.refreshStorageLocal('table'), [[LISTING]]],
    [
      'a listing that has checked some files',
      'storage-local-list-table',
      async () => {
        void page.storage.refreshStorageLocal('table');
        void page.storage.refreshStorageLocal('sample');
        await flushPromises();
        listingProgress('table', 0, 5);
        listingProgress('table', 2, 5);
        listingProgress('sample', 4, 9);
      },
      [['listing the folder… 2 of 5 files checked']],
    ],
    [
      'a listing that waits behind an earlier one, while that one counts',
      'storage-local-list-table',
      async () => {
        void page.storage.refreshStorageLocal('table');
        await flushPromises();
        void page.storage.refreshStorageLocal('table');
        listingProgress('table', 3, 5);
      },
      [[LISTING]],
    ],
    [
      'a slot listing under way',
      'storage-slot-list-table',
      (): void => void page.storage.refreshStorageSlots('table'),
      [['reading the slots…']],
    ],
    ['a listing answered empty', 'storage-local-list-table', () => answerTables([]), [[EMPTY]]],
    [
      'a listing answered with files, and progress that came late',
      'storage-local-list-table',
      async () => {
        await answerTables([localWav({ file_name: 'saw.wav' })]);
        listingProgress('table', 1, 1);
      },
      [['saw.wav | 64×128']],
    ],
    [
      'a copy into a folder that was empty',
      'storage-local-list-table',
      async () => {
        await answerTables([]);
        await dropTwoTables();
      },
      [[COPYING]],
    ],
    [
      'a copy beside files already listed',
      'storage-local-list-table',
      async () => {
        await answerTables([localWav({ file_name: 'saw.wav' })]);
        await dropTwoTables();
      },
      [[COPYING], ['saw.wav | 64×128']],
    ],
    [
      'a copy while the folder is listed again',
      'storage-local-list-table',
      async () => {
        await dropTwoTables();
        void page.storage.refreshStorageLocal('table');
        await flushPromises();
        listingProgress('table', 1, 3);
      },
      [['listing the folder… 1 of 3 files checked | ' + COPYING]],
    ],
    [
      'a copy that failed into an empty folder',
      'storage-local-list-table',
      async () => {
        await answerTables([]);
        (await dropTwoTables())[0]!.reject('library dir: no space');
        await flushPromises();
      },
      [[EMPTY]],
    ],
  ] as const)('%s', async (_, list, act, rows) => {
    held('storage_local_list');
    held('storage_slots');
    await act();
    await flushPromises();
    expect(rowTexts(list)).toEqual(rows);
    expect(el('storage-status-table').textContent).toBe('');
  });

  it('a copy that lands shows the listing of the folder, never "empty" between', async () => {
    await answerTables([]);
    const seen: string[][][] = [];
    new MutationObserver(() => seen.push(rowTexts('storage-local-list-table'))).observe(el('storage-local-list-table'), {
      childList: true,
      subtree: true,
    });
    const copies = await dropTwoTables();
    const listings = held('storage_local_list');
    copies[0]!.resolve([
      { file_name: 'a.wav', kind: 'table', ok: true, saved: 'a.wav', note: '' },
      { file_name: 'b.wav', kind: 'table', ok: true, saved: 'b.wav', note: '' },
    ]);
    await flushPromises();
    listings[0]!.resolve([localWav({ file_name: 'b.wav' }), localWav({ file_name: 'a.wav' })]);
    await flushPromises();
    expect(seen).toEqual([[[COPYING]], [[LISTING]], [['b.wav | 64×128'], ['a.wav | 64×128']]]);
  });

  it.each([
    [
      'local',
      'storage_local_list',
      'storage-local-list-table',
      () => page.storage.refreshStorageLocal('table'),
      'library failed: disk gone',
    ],
    [
      'slot',
      'storage_slots',
      'storage-slot-list-table',
      () => page.storage.refreshStorageSlots('table'),
      'slots failed: disk gone',
    ],
  ] as const)('a failed %s listing leaves no working line and says why', async (_, command, list, refresh, status) => {
    page.bridge.answers.set(command, async () => {
      throw 'disk gone';
    });
    await refresh();
    expect(rowTexts(list)).toEqual([]);
    expect(el('storage-status-table').textContent).toBe(status);
  });
});
