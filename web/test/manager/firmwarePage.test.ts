import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FirmwareFile } from '../../src/main/manager/driveRecords';
import { MOUNT, commandsCalled, startManagerPages } from './managerFixture';
import { el, flushPromises, logText } from '../support';

// The mirror's wave display and the library list stand in.
vi.mock('../../src/mirror/oscWave');
vi.mock('../../src/main/manager/libraryList');

type Page = Awaited<ReturnType<typeof startManagerPages>>;
let page: Page;
let onDrive: FirmwareFile[];

const IMAGE: FirmwareFile = {
  file_name: 'vesparo_1_2_0.bin',
  path: '/home/u/library/firmware/vesparo_1_2_0.bin',
  size: 1263616,
  valid: true,
  detail: 'firmware update image (1234 KB)',
};

function rows(id: string): string[] {
  return [...el(id).querySelectorAll('tr')].map((row) => [...row.querySelectorAll('div')].map((d) => d.textContent).join(' | '));
}

async function pressTwice(id: string): Promise<void> {
  el(id).click();
  el(id).click();
  await flushPromises();
  await flushPromises();
}

beforeEach(async () => {
  page = await startManagerPages({ stored: { 'hid.lastFw': '1.0.9' } });
  onDrive = [];
  page.bridge.answers.set('storage_fw_status', async () => onDrive);
  page.bridge.answers.set('storage_fw_local_list', async () => [
    IMAGE,
    { ...IMAGE, file_name: '<i>bad</i>.bin', valid: false, detail: 'bad magic (00 00 00 00 ≠ 87 77 EF FC)' },
  ]);
  await page.firmware.refreshFirmwareLocalList();
  (el('fw-local-list').querySelector('tr') as HTMLElement).click();
  page.bridge.calls.length = 0;
});

afterEach(() => {
  vi.useRealTimers();
  delete window.__VESPARO_BRIDGE__;
});

describe('the lists', () => {
  it('show sizes and details, refused images, and an empty drive folder', async () => {
    await page.firmware.refreshFirmwareDeviceList();
    expect(rows('fw-device-list')).toEqual(['(empty — no update is scheduled)']);
    expect(rows('fw-local-list')).toEqual([
      'vesparo_1_2_0.bin | 1234 KB — firmware update image (1234 KB)',
      '<i>bad</i>.bin | invalid: bad magic (00 00 00 00 ≠ 87 77 EF FC)',
    ]);
    expect(el('fw-local-list').querySelector('i')).toBeNull();
    expect(el('fw-note').textContent).toBe('Place “vesparo_1_2_0.bin” into Firmware/');
  });

  it.each([
    [['a.bin'], 0],
    [['a.bin', '._a.bin'], 0],
    [['a.bin', 'B.BIN'], 2],
    [['a.bin', 'b.bin', 'c.bin', '._c.bin'], 3],
  ])('a drive folder holding %j says when the pedal has %i images to choose from', async (names, several) => {
    onDrive = names.map((name) => ({ ...IMAGE, file_name: name, valid: !name.startsWith('._') }));
    await page.firmware.refreshFirmwareDeviceList();
    const warning = el('fw-device-list').querySelector('.fw-several');
    expect(warning?.textContent ?? null).toBe(
      several === 0
        ? null
        : `The drive holds ${several} firmware images; the pedal loads only one of them, and which is up to it. Clear… them and place the one you want.`,
    );
    expect(el('fw-device-list').querySelectorAll('tr').length).toBe(names.length + (several === 0 ? 0 : 1));
  });

  it.each([
    [{ fw_major: 1, fw_minor: 1, fw_patch: 0 }, 'pedal firmware: 1.1.0 (from last connect)'],
    [null, 'pedal firmware: 1.0.9 (from last connect)'],
  ])('the version line from %j reads "%s"', async (info, text) => {
    page.connection.deviceInfo = info as never;
    await page.firmware.refreshFirmwareDeviceList();
    expect(el('fw-current').textContent).toBe(text);
  });

  it('an invalid image can be selected but not installed', async () => {
    (el('fw-local-list').querySelectorAll('tr')[1] as HTMLElement).click();
    expect(el<HTMLButtonElement>('fw-install').disabled).toBe(true);
    await pressTwice('fw-install');
    expect(commandsCalled(page.bridge)).toEqual([]);
  });
});

describe('install and clear', () => {
  it('install shows the overlay, then the guide, and lists the drive again', async () => {
    let finish!: (message: string) => void;
    page.bridge.answers.set('storage_fw_install', () => new Promise((resolve) => (finish = resolve)));
    el('fw-install').click();
    el('fw-install').click();
    await flushPromises();
    expect(page.bridge.calls[0]).toEqual({ command: 'storage_fw_install', args: { path: IMAGE.path } });
    expect(el('busy-overlay').hidden).toBe(false);
    expect(el('busy-text').textContent).toBe('Placing the firmware image… (write + verify over USB — about a minute)');
    onDrive = [{ ...IMAGE, path: `${MOUNT}/Firmware/${IMAGE.file_name}` }];
    finish('vesparo_1_2_0.bin — firmware update image (1234 KB) — verified ✓');
    await flushPromises();
    await flushPromises();
    expect(el('busy-overlay').hidden).toBe(true);
    expect(el('fw-guide').hidden).toBe(false);
    expect(el('fw-guide-text').textContent).toMatch(/^Ready\. Press Eject/);
    expect(rows('fw-device-list')).toEqual(['vesparo_1_2_0.bin | 1234 KB — firmware update image (1234 KB)']);
    expect(logText()).toContain('verified ✓');
  });

  it('a failed install reads the drive again and shows the failure; no guide', async () => {
    page.bridge.answers.set('storage_fw_install', async () => {
      throw 'sha256 mismatch';
    });
    await pressTwice('fw-install');
    expect(commandsCalled(page.bridge)).toEqual(['storage_fw_install', 'storage_fw_status']);
    expect(el('fw-status').textContent).toBe('fw install failed: sha256 mismatch');
    expect(logText()).toContain('fw install failed: sha256 mismatch');
    expect(el('fw-guide').hidden).toBe(true);
    expect(el('busy-overlay').hidden).toBe(true);
  });

  it.each([
    [['a.bin', 'a.bin.sha256'], 'FIRMWARE Clear: a.bin, a.bin.sha256'],
    [[], 'FIRMWARE Clear: (empty)'],
  ])('clear removing %j logs "%s" and hides the guide', async (removed, line) => {
    el('fw-guide').hidden = false;
    page.bridge.answers.set('storage_fw_clear', async () => removed);
    await pressTwice('fw-clear');
    expect(commandsCalled(page.bridge)).toEqual(['storage_fw_clear', 'storage_fw_status']);
    expect(logText()).toContain(line);
    expect(el('fw-guide').hidden).toBe(true);
  });

  it('a failed clear reads the drive again and shows the failure', async () => {
    page.bridge.answers.set('storage_fw_clear', async () => {
      throw 'remove failed: Read-only file system (os error 30)';
    });
    await pressTwice('fw-clear');
    expect(commandsCalled(page.bridge)).toEqual(['storage_fw_clear', 'storage_fw_status']);
    expect(el('fw-status').textContent).toBe('fw clear failed: remove failed: Read-only file system (os error 30)');
  });
});

describe('eject for the update', () => {
  it('closes the manager and shows the waiting note', async () => {
    window.localStorage.setItem('ui.view', 'firmware');
    page.bridge.answers.set('msc_eject', async () => '/dev/sdb1');
    await page.firmware.ejectForFirmware();
    expect(page.connection.storageMount).toBeNull();
    expect(el('fw-await-note').hidden).toBe(false);
    expect(el('conn-state').textContent).toBe('ejected — unplug USB, then power the pedal with the power supply only');
    expect(el('busy-overlay').hidden).toBe(true);
  });

  it.each([
    [async () => null, /not found/],
    [async () => Promise.reject('the drive is in use'), /eject failed: the drive is in use/],
  ])('a drive not found or busy only logs', async (answer, line) => {
    page.bridge.answers.set('msc_eject', answer);
    await page.firmware.ejectForFirmware();
    expect(page.connection.storageMount).toBe(MOUNT);
    expect(el('fw-await-note').hidden).toBe(true);
    expect(logText()).toMatch(line);
    expect(el('busy-overlay').hidden).toBe(true);
  });
});
