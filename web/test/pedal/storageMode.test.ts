import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { el, FakeBridge, flushPromises, loadPage, logText } from '../support';

// The connect flow stands in: it marks itself running for as long as the test holds it.
const connect = vi.hoisted(() => ({
  run: null as null | ((auto: boolean) => Promise<void>),
}));
vi.mock('../../src/main/pedal/connect', () => ({
  connectPedal: vi.fn((auto = false) => connect.run?.(auto) ?? Promise.resolve()),
}));

let bridge: FakeBridge;
let drive: { bsd: string; mount: string } | null;

async function startPage(view = 'edit') {
  vi.resetModules();
  const connectModule = await import('../../src/main/pedal/connect');
  const { connection } = await import('../../src/main/connection');
  const { on } = await import('../../src/main/events');
  const { editState } = await import('../../src/main/preset/editState');
  const storageMode = await import('../../src/main/pedal/storageMode');
  const manager = await import('../../src/main/pedal/storageManager');
  await import('../../src/main/pedal/driveWatcher');
  // The STORAGE and FIRMWARE pages stand in.
  const pages = {
    refreshStorageLists: vi.fn(),
    refreshFirmwareDeviceList: vi.fn(async () => {}),
    refreshFirmwareLocalList: vi.fn(async () => {}),
    clearStorageSelections: vi.fn(),
  };
  on('storageModeEntered', () => {
    pages.refreshStorageLists();
    void pages.refreshFirmwareDeviceList();
    void pages.refreshFirmwareLocalList();
  });
  on('storageModeLeft', () => pages.clearStorageSelections());
  const connectPedal = vi.mocked(connectModule.connectPedal);
  connectPedal.mockClear();
  (await import('../../src/main/startup')).onDomReady();
  window.localStorage.setItem('ui.view', view);
  await flushPromises();
  return { connection, connectPedal, pages, editState, storageMode, manager };
}

/** Lets the next watcher tick run and finish. */
async function nextPoll(): Promise<void> {
  await vi.advanceTimersByTimeAsync(2000);
}

function managerOpenOn(mount: string): boolean {
  return (
    !el('storage-band').hidden &&
    el('storage-idle').hidden &&
    !el('fw-band').hidden &&
    el('fw-idle').hidden &&
    el('editor').classList.contains('storage') &&
    el('storage-mount').textContent === mount
  );
}

function managerClosed(): boolean {
  return (
    el('storage-band').hidden &&
    !el('storage-idle').hidden &&
    el('fw-band').hidden &&
    !el('fw-idle').hidden &&
    !el('editor').classList.contains('storage')
  );
}

beforeEach(() => {
  vi.useFakeTimers();
  loadPage();
  bridge = new FakeBridge().install();
  drive = null;
  connect.run = null;
  bridge.answers.set('plugin:app|version', async () => '1.0.1');
  bridge.answers.set('plugin:updater|check', async () => null);
  bridge.answers.set('msc_status', async () => drive);
});

afterEach(() => {
  vi.useRealTimers();
  delete window.__VESPARO_BRIDGE__;
});

describe('a newly mounted drive', () => {
  it.each([
    // awaiting HID, vetoed, last view, outcome
    [true, false, 'edit', 'open'],
    [true, true, 'library', 'open'],
    [false, false, 'edit', 'connect'],
    [false, false, 'library', 'connect'],
    [false, false, 'storage', 'open'],
    [false, false, 'firmware', 'open'],
    [false, true, 'edit', 'open'],
  ])('awaiting %s, vetoed %s, on %s: %s', async (awaiting, vetoed, view, outcome) => {
    const page = await startPage(view);
    page.connection.awaitingHidAfterEject = awaiting;
    page.connection.autoConnectVetoed = vetoed;
    drive = { bsd: '/dev/sdb1', mount: '/media/user/VESPARO' };
    await nextPoll();

    if (outcome === 'connect') {
      expect(page.connectPedal).toHaveBeenCalledWith(true);
      expect(logText()).toContain(
        `STORAGE: /media/user/VESPARO をマウント検出(${view.toUpperCase()} ページ)→ 自動で eject → HID 接続`,
      );
      expect(managerClosed()).toBe(true);
      return;
    }
    expect(page.connectPedal).not.toHaveBeenCalled();
    expect(managerOpenOn('/media/user/VESPARO')).toBe(true);
    expect(page.connection.storageMount).toBe('/media/user/VESPARO');
    expect(el('conn-state').textContent).toBe('storage mode (/media/user/VESPARO)');
    expect(el('conn-state').classList.contains('storage')).toBe(true);
    expect(logText()).toContain('STORAGE: /media/user/VESPARO をマウント検出 → マネージャを開く');
    expect(page.pages.refreshStorageLists).toHaveBeenCalled();
    expect(page.pages.refreshFirmwareDeviceList).toHaveBeenCalled();
    expect(page.pages.refreshFirmwareLocalList).toHaveBeenCalled();
    expect(page.connection.awaitingHidAfterEject).toBe(false);
    expect(page.connection.autoConnectVetoed).toBe(awaiting || vetoed);
    if (awaiting) {
      expect(logText()).toContain('STORAGE: eject 後に HID が現れないまま再マウント → 旧ファーム(1.0)と判定。自動接続は見送る');
    }
    // The page shown does not change.
    expect(window.localStorage.getItem('ui.view')).toBe(view);
  });

  it('is found by the first poll, at start-up', async () => {
    drive = { bsd: '/dev/sdb1', mount: '/media/VESPARO' };
    const page = await startPage();
    expect(page.connectPedal).toHaveBeenCalledWith(true);
  });

  it('shows a path with spaces, non-ASCII letters or markup as text', async () => {
    const mount = '/media/ユーザー/My <b>Drive</b> & Co';
    await startPage('storage');
    drive = { bsd: '/dev/sdb1', mount };
    await nextPoll();
    expect(el('storage-mount').textContent).toBe(mount);
    expect(el('storage-mount').children).toHaveLength(0);
    expect(el('conn-state').textContent).toBe(`storage mode (${mount})`);
    expect(el('conn-state').children).toHaveLength(0);
  });

  it('keeps the first path when another is reported while the manager is open', async () => {
    const page = await startPage('storage');
    drive = { bsd: '/dev/sdb1', mount: '/media/first' };
    await nextPoll();
    drive = { bsd: '/dev/sdc1', mount: '/media/second' };
    await nextPoll();
    await page.manager.openStorageManager('/media/third');
    expect(managerOpenOn('/media/first')).toBe(true);
    expect(page.connection.storageMount).toBe('/media/first');
    expect(logText()).not.toContain('/media/second');
    expect(logText()).not.toContain('/media/third');
  });
});

describe('the watcher and a running connect', () => {
  it('does nothing while a connect runs', async () => {
    const page = await startPage('storage');
    page.connection.connectInProgress = true;
    drive = { bsd: '/dev/sdb1', mount: '/media/VESPARO' };
    bridge.calls.length = 0;
    await nextPoll();
    expect(bridge.calls.map((c) => c.command)).not.toContain('msc_status');
    expect(managerClosed()).toBe(true);
  });

  it.each([
    ['a drive appears', 'storage', false],
    ['the drive vanishes', 'storage', true],
  ])('does nothing when a connect starts while the status is asked (%s)', async (_n, view, open) => {
    const page = await startPage(view);
    if (open) await page.manager.openStorageManager('/media/VESPARO');
    let answer!: (value: unknown) => void;
    bridge.answers.set('msc_status', () => new Promise((resolve) => (answer = resolve)));
    await nextPoll();
    page.connection.connectInProgress = true;
    answer(open ? null : { bsd: '/dev/sdb1', mount: '/media/VESPARO' });
    await flushPromises();
    expect(page.connectPedal).not.toHaveBeenCalled();
    expect(page.connection.storageMount).toBe(open ? '/media/VESPARO' : null);
  });

  it.each([
    ['a failed request', () => Promise.reject('no drive layer')],
    ['a record without a mount', () => Promise.resolve({ bsd: '/dev/sdb1' })],
    ['a text', () => Promise.resolve('/media/VESPARO')],
  ])('takes %s for no drive and tries again', async (_n, answer) => {
    const page = await startPage('storage');
    bridge.answers.set('msc_status', answer);
    await nextPoll();
    expect(managerClosed()).toBe(true);
    expect(page.connectPedal).not.toHaveBeenCalled();
    bridge.answers.set('msc_status', async () => ({ bsd: '/dev/sdb1', mount: '/media/VESPARO' }));
    await nextPoll();
    expect(page.connection.storageMount).toBe('/media/VESPARO');
  });
});

describe('the drive vanishing while the manager is open', () => {
  it.each([
    ['storage', 'edit'],
    ['firmware', 'firmware'],
  ])('on %s closes the manager, shows %s and connects by hand', async (view, shown) => {
    const page = await startPage(view);
    drive = { bsd: '/dev/sdb1', mount: '/media/VESPARO' };
    await nextPoll();
    drive = null;
    await nextPoll();
    expect(logText()).toContain('STORAGE: ボリュームが外された(外部 eject)→ HID 再接続');
    expect(managerClosed()).toBe(true);
    expect(page.connection.storageMount).toBeNull();
    expect(page.pages.clearStorageSelections).toHaveBeenCalled();
    expect(page.connectPedal).toHaveBeenCalledWith();
    expect(window.localStorage.getItem('ui.view')).toBe(shown);
    // The last path and the state line stay.
    expect(el('storage-mount').textContent).toBe('/media/VESPARO');
    expect(el('conn-state').textContent).toBe('storage mode (/media/VESPARO)');
  });
});

describe('entering storage mode', () => {
  it('waits for the drive and opens the manager on it', async () => {
    const page = await startPage('storage');
    bridge.answers.set('mode_switch_to_storage', async () => null);
    el('fw-await-note').hidden = false;
    const run = page.storageMode.enterStorageMode();
    await flushPromises();
    expect(el('busy-overlay').hidden).toBe(false);
    expect(el('busy-text').textContent).toBe('Switching to storage mode… (the pedal re-plugs its USB; a few seconds)');
    expect(el('conn-state').textContent).toBe('switching to storage mode…');
    expect(logText()).toContain('MODE_SWITCH → ストレージモードへ。マウントを待ってマネージャを開く');
    expect(bridge.calls.map((c) => c.command)).not.toContain('disconnect');

    await vi.advanceTimersByTimeAsync(1200);
    drive = { bsd: '/dev/sdb1', mount: '/media/VESPARO' };
    await vi.advanceTimersByTimeAsync(400);
    await run;
    expect(managerOpenOn('/media/VESPARO')).toBe(true);
    expect(el('fw-await-note').hidden).toBe(true);
    expect(el('busy-overlay').hidden).toBe(true);
    // Whichever of the wait and the watcher saw it first opened it; once.
    await nextPoll();
    expect(logText().split('マウント検出 → マネージャを開く')).toHaveLength(2);
  });

  it('gives up after 30 polls with the missing-mount state line', async () => {
    const page = await startPage('storage');
    bridge.answers.set('mode_switch_to_storage', async () => null);
    bridge.answers.set('msc_status', async () => {
      throw 'the drive query failed';
    });
    const run = page.storageMode.enterStorageMode();
    await vi.advanceTimersByTimeAsync(29 * 400);
    expect(el('busy-overlay').hidden).toBe(false);
    expect(el('conn-state').textContent).toBe('switching to storage mode…');
    await vi.advanceTimersByTimeAsync(400);
    await run;
    expect(el('conn-state').textContent).toBe("drive didn't mount — check the pedal screen");
    expect(el('conn-state').classList.contains('storage')).toBe(true);
    expect(el('busy-overlay').hidden).toBe(true);
    expect(managerClosed()).toBe(true);
  });

  it('keeps the storage-mode state line when the watcher opened the manager before the switch was answered', async () => {
    const page = await startPage('storage');
    bridge.answers.set('mode_switch_to_storage', async () => {
      drive = { bsd: '/dev/sdb1', mount: '/media/VESPARO' };
      await page.manager.openStorageManager('/media/VESPARO');
      return null;
    });
    const run = page.storageMode.enterStorageMode();
    await vi.advanceTimersByTimeAsync(30 * 400);
    await run;
    expect(managerOpenOn('/media/VESPARO')).toBe(true);
    expect(el('conn-state').textContent).toBe('storage mode (/media/VESPARO)');
  });

  it('a switch the pedal ignored leaves it connected over HID and says so', async () => {
    const page = await startPage('storage');
    bridge.answers.set('mode_switch_to_storage', async () => null);
    bridge.answers.set('msc_status', async () => null);
    bridge.answers.set('status_read', async () => ({ slot: 3, state: 0x80 }));
    const run = page.storageMode.enterStorageMode();
    await vi.advanceTimersByTimeAsync(30 * 400);
    await run;
    expect(el('conn-state').textContent).toBe('connected');
    expect(el('page-notice').hidden).toBe(false);
    expect(el('page-notice-text').textContent).toBe(
      'The pedal did not switch to storage mode; it is still connected. Check the pedal screen and try again.',
    );
    expect(managerClosed()).toBe(true);
  });

  it('stops at a refused switch with only a log line', async () => {
    const page = await startPage('storage');
    bridge.answers.set('mode_switch_to_storage', async () => {
      throw 'not connected';
    });
    const before = el('conn-state').textContent;
    await page.storageMode.enterStorageMode();
    expect(logText()).toContain('mode switch failed: not connected');
    expect(el('busy-overlay').hidden).toBe(true);
    expect(el('conn-state').textContent).toBe(before);
  });

  it('is offered exactly while the editor holds an edit buffer', async () => {
    const page = await startPage('storage');
    bridge.answers.set('mode_switch_to_storage', async () => null);
    page.storageMode.renderStorageModeButtons();
    expect(el<HTMLButtonElement>('hid-storage').disabled).toBe(true);
    expect(el<HTMLButtonElement>('hid-storage-fw').disabled).toBe(true);
    page.editState.editBuffer = new Array<number>(256).fill(0);
    page.storageMode.renderStorageModeButtons();
    expect(el<HTMLButtonElement>('hid-storage').disabled).toBe(false);
    expect(el<HTMLButtonElement>('hid-storage-fw').disabled).toBe(false);
    el('hid-storage-fw').click();
    await flushPromises();
    expect(bridge.calls.map((c) => c.command)).toContain('mode_switch_to_storage');
  });
});

describe('Done — eject & connect', () => {
  it.each(['storage-done', 'editor-eject-connect'])(
    '%s connects by hand under "Ejecting…" and always closes the overlay',
    async (button) => {
      const page = await startPage('storage');
      let finish!: (ok: boolean) => void;
      connect.run = () =>
        new Promise<void>((resolve, reject) => {
          finish = (ok) => (ok ? resolve() : reject(new Error('boom')));
        });
      el(button).click();
      await flushPromises();
      expect(page.connectPedal).toHaveBeenCalledWith();
      expect(el('busy-overlay').hidden).toBe(false);
      expect(el('busy-text').textContent).toBe('Ejecting…');
      finish(false);
      await flushPromises();
      expect(el('busy-overlay').hidden).toBe(true);
    },
  );

  it("the offline note's Connect connects by hand", async () => {
    const page = await startPage();
    el('editor-connect').click();
    expect(page.connectPedal).toHaveBeenCalledWith();
  });
});
