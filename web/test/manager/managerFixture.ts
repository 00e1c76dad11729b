// The STORAGE and FIRMWARE pages and the drop import started on the real
// document with a fake bridge and fake clocks.
import { vi } from 'vitest';
import type { LocalWavEntry, StorageSlot, WavInfo } from '../../src/main/manager/driveRecords';
import { FakeBridge, fakeClock, loadPage } from '../support';

export const MOUNT = '/media/user/VESPARO';

/**
 * Starts the pages; the test file stands the mirror's wave display and the
 * library list in (`vi.mock` of src/mirror/oscWave and src/main/manager/libraryList).
 */
export async function startManagerPages({ mounted = true, stored = {} as Record<string, string> } = {}) {
  fakeClock();
  vi.resetModules();
  loadPage();
  for (const [key, value] of Object.entries(stored)) window.localStorage.setItem(key, value);
  const bridge = new FakeBridge().install();
  bridge.answers.set('storage_slots', async () => []);
  bridge.answers.set('storage_local_list', async () => []);
  bridge.answers.set('storage_fw_status', async () => []);
  bridge.answers.set('storage_fw_local_list', async () => []);
  const { connection } = await import('../../src/main/connection');
  const storage = await import('../../src/main/manager/storagePage');
  const firmware = await import('../../src/main/manager/firmwarePage');
  const drop = await import('../../src/main/manager/dropImport');
  const storeUserWaveNames = vi.mocked((await import('../../src/mirror/oscWave')).storeUserWaveNames);
  const refreshLibraryList = vi.mocked((await import('../../src/main/manager/libraryList')).refreshLibraryList);
  storeUserWaveNames.mockReset();
  refreshLibraryList.mockReset().mockResolvedValue(undefined);
  (await import('../../src/main/startup')).onDomReady();
  if (mounted) connection.storageMount = MOUNT;
  // The page's clock has run a while before anyone presses (0 means never armed).
  await vi.advanceTimersByTimeAsync(1000);
  bridge.calls.length = 0;
  return { bridge, connection, storage, firmware, drop, storeUserWaveNames, refreshLibraryList };
}

export function wavInfo(over: Partial<WavInfo> = {}): WavInfo {
  return {
    file_name: 'pad.wav',
    size: 16428,
    channels: 1,
    sample_rate: 48000,
    bits: 16,
    frames: 8192,
    icmt: null,
    valid: true,
    detail: '64×128',
    ...over,
  };
}

export function slot(kind: 'table' | 'sample', n: number, over: Partial<StorageSlot> = {}): StorageSlot {
  return { kind, slot: n, wav: null, extra_files: [], ...over };
}

export function localWav(over: Partial<LocalWavEntry> = {}): LocalWavEntry {
  return {
    file_name: 'saw.wav',
    path: '/home/u/library/tables/saw.wav',
    size: 16428,
    modified_ms: 0,
    channels: 1,
    sample_rate: 48000,
    bits: 16,
    frames: 8192,
    importable: true,
    note: 'already a wavetable',
    f0: null,
    converted: false,
    ...over,
  };
}

export function commandsCalled(bridge: FakeBridge): string[] {
  return bridge.calls.map((c) => c.command);
}
