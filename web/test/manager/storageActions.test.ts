// "→ Library", "← Slot" and Delete… against the fake bridge: what each sends,
// logs and shows, and that a failure reads the slots again before it shows.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { commandsCalled, localWav, slot, startManagerPages, wavInfo } from './managerFixture';
import { el, flushPromises, logText } from '../support';

// The mirror's wave display and the library list stand in.
vi.mock('../../src/mirror/oscWave');
vi.mock('../../src/main/manager/libraryList');

type Page = Awaited<ReturnType<typeof startManagerPages>>;
let page: Page;
let slotFiles: string[];

async function pick(kind: 'table' | 'sample'): Promise<void> {
  await page.storage.refreshStorageSlots(kind);
  await page.storage.refreshStorageLocal(kind);
  (el(`storage-slot-list-${kind}`).querySelector('tr') as HTMLElement).click();
  (el(`storage-local-list-${kind}`).querySelector('tr') as HTMLElement).click();
  page.bridge.calls.length = 0;
}

async function pressTwice(id: string): Promise<void> {
  el(id).click();
  el(id).click();
  await flushPromises();
}

beforeEach(async () => {
  page = await startManagerPages();
  slotFiles = ['old.wav'];
  page.bridge.answers.set('storage_slots', async () => [
    slot('table', 3, { wav: slotFiles[0] ? wavInfo({ file_name: slotFiles[0] }) : null }),
  ]);
  page.bridge.answers.set('storage_local_list', async () => [localWav()]);
  await pick('table');
});

afterEach(() => {
  vi.useRealTimers();
  delete window.__VESPARO_BRIDGE__;
});

describe('"← Slot"', () => {
  it('places the file under the busy overlay with its progress and lists the slot again', async () => {
    let finish!: (message: string) => void;
    page.bridge.answers.set('storage_import_wav', () => new Promise((resolve) => (finish = resolve)));
    await pressTwice('storage-to-slot-table');
    expect(page.bridge.calls).toEqual([
      {
        command: 'storage_import_wav',
        args: { kind: 'table', slot: 3, path: '/home/u/library/tables/saw.wav', method: 'auto' },
      },
    ]);
    expect(el('busy-overlay').hidden).toBe(false);
    expect(el('busy-text').textContent).toBe('Placing into the slot… (convert → write; large samples take a few seconds)');

    slotFiles = ['saw.wav'];
    finish('saw.wav — already a wavetable');
    await flushPromises();
    await flushPromises();
    expect(el('busy-overlay').hidden).toBe(true);
    expect(commandsCalled(page.bridge)).toEqual(['storage_import_wav', 'storage_slots']);
    expect(el('storage-slot-list-table').textContent).toContain('saw.wav');
    expect(logText()).toContain('STORAGE Library → TABLE3: saw.wav — already a wavetable');
  });

  it('a sample cut to the slot’s length says so in the status line', async () => {
    page.bridge.answers.set(
      'storage_import_wav',
      async () => 'long.wav — normalized・decimated 1/2 (FIR)・trimmed to first 172032 samples・f0 110.00Hz',
    );
    await pressTwice('storage-to-slot-table');
    await flushPromises();
    expect(el('storage-status-table').textContent).toBe(
      'TABLE3: the sample was longer than a slot holds; only its first 172032 samples were placed',
    );
  });

  it('a refused file: the slots are read again and the failure shows in the status line', async () => {
    page.bridge.answers.set('storage_import_wav', async () => {
      slotFiles = [];
      throw 'too long for a sample slot';
    });
    await pressTwice('storage-to-slot-table');
    await flushPromises();
    expect(commandsCalled(page.bridge)).toEqual(['storage_import_wav', 'storage_slots']);
    expect(el('storage-status-table').textContent).toBe('storage import failed: too long for a sample slot');
    expect(logText()).toContain('storage import failed: too long for a sample slot');
    expect(el('storage-slot-list-table').textContent).toContain('(empty)');
    expect(el('busy-overlay').hidden).toBe(true);
  });
});

describe('Delete…', () => {
  it.each([
    [['old.wav', '._old.wav'], 'STORAGE DELETE TABLE3: old.wav, ._old.wav'],
    [[], 'STORAGE DELETE TABLE3: (empty)'],
  ])('removed %j logs "%s"', async (removed, line) => {
    page.bridge.answers.set('storage_delete_slot', async () => removed);
    await pressTwice('storage-del-table');
    expect(page.bridge.calls[0]).toEqual({ command: 'storage_delete_slot', args: { kind: 'table', slot: 3 } });
    expect(commandsCalled(page.bridge)).toEqual(['storage_delete_slot', 'storage_slots']);
    expect(logText()).toContain(line);
  });

  it('a failure reads the slots again and shows in the status line', async () => {
    page.bridge.answers.set('storage_delete_slot', async () => {
      throw 'remove failed: Permission denied (os error 13)';
    });
    await pressTwice('storage-del-table');
    await flushPromises();
    expect(commandsCalled(page.bridge)).toEqual(['storage_delete_slot', 'storage_slots']);
    expect(el('storage-status-table').textContent).toBe('storage delete failed: remove failed: Permission denied (os error 13)');
  });
});

describe('"→ Library"', () => {
  it('copies the slot file out with one press and lists the local folder again', async () => {
    page.bridge.answers.set('storage_export_slot', async () => '/home/u/library/tables/old.wav');
    el('storage-to-lib-table').click();
    await flushPromises();
    expect(page.bridge.calls[0]).toEqual({ command: 'storage_export_slot', args: { kind: 'table', slot: 3 } });
    expect(commandsCalled(page.bridge)).toEqual(['storage_export_slot', 'storage_local_list']);
    expect(logText()).toContain('STORAGE TABLE3 → Library: /home/u/library/tables/old.wav');
  });

  it('pressed again while its copy is on the way copies once', async () => {
    let finish!: (path: string) => void;
    page.bridge.answers.set('storage_export_slot', () => new Promise((resolve) => (finish = resolve)));
    el('storage-to-lib-table').click();
    el('storage-to-lib-table').click();
    await flushPromises();
    expect(commandsCalled(page.bridge)).toEqual(['storage_export_slot']);
    finish('/home/u/library/tables/old.wav');
    await flushPromises();
    await flushPromises();
    el('storage-to-lib-table').click();
    await flushPromises();
    expect(commandsCalled(page.bridge).filter((c) => c === 'storage_export_slot')).toHaveLength(2);
  });

  it('a failure shows in the page’s status line and goes to the log', async () => {
    page.bridge.answers.set('storage_export_slot', async () => {
      throw 'no .wav in slot 3';
    });
    el('storage-to-lib-table').click();
    await flushPromises();
    expect(logText()).toContain('storage export failed: no .wav in slot 3');
    expect(el('storage-status-table').textContent).toBe('storage export failed: no .wav in slot 3');
  });
});

it('the drive going away forgets every selection', async () => {
  page.storage.clearStorageSelections();
  expect(page.storage.storageState.kinds.table).toEqual({ sel: null, selLocal: null, importArmedAt: 0, delArmedAt: 0 });
  expect(el('storage-slot-list-table').querySelector('.selected')).toBeNull();
  expect(el<HTMLButtonElement>('storage-to-slot-table').disabled).toBe(true);
  expect(el('storage-note-table').textContent).toBe('');
});
