// The two-press controls of STORAGE and FIRMWARE: a press arms and shows why in
// the note, a second press within 4 s runs, and the note comes back after 4.2 s.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { commandsCalled, localWav, slot, startManagerPages, wavInfo } from './managerFixture';
import { el, flushPromises } from '../support';

// The mirror's wave display and the library list stand in.
vi.mock('../../src/mirror/oscWave');
vi.mock('../../src/main/manager/libraryList');

type Page = Awaited<ReturnType<typeof startManagerPages>>;
let page: Page;

async function prepare(p: Page): Promise<void> {
  p.bridge.answers.set('storage_slots', async () => {
    const { kind } = p.bridge.calls.at(-1)!.args as { kind: string };
    return kind === 'table'
      ? [slot('table', 3, { wav: wavInfo() })]
      : [slot('sample', 2, { wav: wavInfo({ file_name: 'hit.wav' }) })];
  });
  p.bridge.answers.set('storage_local_list', async () => [localWav()]);
  p.bridge.answers.set('storage_fw_local_list', async () => [
    { file_name: 'fw.bin', path: '/l/firmware/fw.bin', size: 1263616, valid: true, detail: 'firmware update image (1234 KB)' },
  ]);
  for (const kind of ['table', 'sample'] as const) {
    await p.storage.refreshStorageSlots(kind);
    await p.storage.refreshStorageLocal(kind);
    (el(`storage-slot-list-${kind}`).querySelector('tr') as HTMLElement).click();
    (el(`storage-local-list-${kind}`).querySelector('tr') as HTMLElement).click();
  }
  await p.firmware.refreshFirmwareLocalList();
  (el('fw-local-list').querySelector('tr') as HTMLElement).click();
  p.bridge.calls.length = 0;
}

const CONTROLS = [
  // button, note, armed text, resting note, command it runs
  [
    'storage-to-slot-table',
    'storage-note-table',
    'Press again to replace TABLE3',
    'Place “saw.wav” into TABLE3',
    'storage_import_wav',
  ],
  [
    'storage-del-sample',
    'storage-note-sample',
    'Press again to delete SAMPLE2',
    'Place “saw.wav” into SAMPLE2',
    'storage_delete_slot',
  ],
  ['fw-install', 'fw-note', 'Press again to schedule the update', 'Place “fw.bin” into Firmware/', 'storage_fw_install'],
  ['fw-clear', 'fw-note', 'Press again to delete all', 'Place “fw.bin” into Firmware/', 'storage_fw_clear'],
] as const;

beforeEach(async () => {
  page = await startManagerPages();
  await prepare(page);
  page.bridge.answers.set('storage_import_wav', async () => 'saw.wav — already a wavetable');
  page.bridge.answers.set('storage_delete_slot', async () => ['hit.wav']);
  page.bridge.answers.set('storage_fw_install', async () => 'fw.bin — verified ✓');
  page.bridge.answers.set('storage_fw_clear', async () => []);
});

afterEach(() => {
  vi.useRealTimers();
  delete window.__VESPARO_BRIDGE__;
});

describe.each(CONTROLS)('%s', (button, note, armedText, restingText, command) => {
  it('arms on the first press and runs on the second within 4 s', async () => {
    expect(el(note).textContent).toBe(restingText);
    el(button).click();
    await flushPromises();
    expect(commandsCalled(page.bridge)).toEqual([]);
    expect(el(note).textContent).toBe(armedText);
    expect(el(note).classList.contains('armed')).toBe(true);
    await vi.advanceTimersByTimeAsync(3900);
    el(button).click();
    await vi.advanceTimersByTimeAsync(0);
    expect(commandsCalled(page.bridge)[0]).toBe(command);
  });

  it('falls back after 4.2 s, and a later press arms again', async () => {
    el(button).click();
    await vi.advanceTimersByTimeAsync(4200);
    expect(el(note).classList.contains('armed')).toBe(false);
    expect(el(note).textContent).toBe(restingText);
    el(button).click();
    await flushPromises();
    expect(commandsCalled(page.bridge)).toEqual([]);
    expect(el(note).textContent).toBe(armedText);
  });
});

it('a new slot selection disarms both, a new local selection only "← Slot"', async () => {
  el('storage-to-slot-table').click();
  el('storage-del-table').click();
  (el('storage-local-list-table').querySelector('tr') as HTMLElement).click();
  el('storage-del-table').click();
  await flushPromises();
  expect(commandsCalled(page.bridge)).toEqual(['storage_delete_slot', 'storage_slots']);
  page.bridge.calls.length = 0;

  el('storage-to-slot-sample').click();
  (el('storage-slot-list-sample').querySelector('tr') as HTMLElement).click();
  el('storage-to-slot-sample').click();
  await flushPromises();
  expect(commandsCalled(page.bridge)).toEqual([]);
  expect(el('storage-note-sample').textContent).toBe('Press again to replace SAMPLE2');
});
