import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { el, FakeBridge, flushPromises, loadPage, logText } from '../support';

const OFFER = { rid: 7, currentVersion: '1.0.1', version: '1.0.2', date: null, body: 'Fixes.' };

let bridge: FakeBridge;

async function startPage(offer: unknown = OFFER) {
  bridge.answers.set('plugin:updater|check', async () => offer);
  vi.resetModules();
  const update = await import('../../src/main/pedal/appUpdate');
  const { onDomReady } = await import('../../src/main/startup');
  onDomReady();
  await vi.advanceTimersByTimeAsync(3000);
  await flushPromises();
  return update;
}

/** Holds download_and_install open until the test ends it. */
function heldDownload() {
  let finish!: (ok: boolean, error?: string) => void;
  bridge.answers.set(
    'plugin:updater|download_and_install',
    () =>
      new Promise((resolve, reject) => {
        finish = (ok, error) => (ok ? resolve(null) : reject(error));
      }),
  );
  return { end: (ok: boolean, error?: string) => finish(ok, error) };
}

beforeEach(() => {
  vi.useFakeTimers();
  loadPage();
  bridge = new FakeBridge().install();
  bridge.answers.set('plugin:app|version', async () => '1.0.1');
  bridge.answers.set('plugin:process|restart', async () => null);
});

afterEach(() => {
  vi.useRealTimers();
  delete window.__VESPARO_BRIDGE__;
});

describe('the update check', () => {
  it('shows nothing and logs nothing when there is no newer version', async () => {
    await startPage(null);
    expect(bridge.calls.map((c) => c.command)).toContain('plugin:updater|check');
    expect(el('hdr-update').hidden).toBe(true);
    expect(el('update-modal').hidden).toBe(true);
    expect(logText()).toBe('');
  });

  it('logs a failed check and shows nothing', async () => {
    bridge.answers.set('plugin:updater|check', async () => {
      throw 'the release description is not JSON';
    });
    vi.resetModules();
    await import('../../src/main/pedal/appUpdate');
    (await import('../../src/main/startup')).onDomReady();
    await vi.advanceTimersByTimeAsync(3000);
    expect(logText()).toContain('app update check failed: the release description is not JSON');
    expect(el('hdr-update').hidden).toBe(true);
    expect(el('update-modal').hidden).toBe(true);
  });

  it('offers a newer version with the badge and the dialog', async () => {
    await startPage();
    expect(el('hdr-update').hidden).toBe(false);
    expect(el('hdr-update').textContent).toBe('UPDATE v1.0.2');
    expect(el('hdr-update').title).toBe('New version 1.0.2 is available — click to download and restart');
    expect(el('update-modal').hidden).toBe(false);
    expect(el('update-msg').textContent).toBe(
      'A new version 1.0.2 is available (you have 1.0.1). Update and restart now? ' +
        'Your current sound is safe — it lives on the pedal.',
    );
    expect(logText()).toContain('app update available: 1.0.1 -> 1.0.2');
  });

  it.each([
    ['missing', undefined, null],
    ['empty', '', null],
    ['blank', ' \n\t ', null],
    ['markup', '  <b>bold</b><img src=x onerror=alert(1)>\n', '<b>bold</b><img src=x onerror=alert(1)>'],
  ])('shows %s notes as text, or hides them', async (_name, body, shown) => {
    await startPage({ ...OFFER, body });
    const notes = el('update-notes');
    expect(notes.hidden).toBe(shown === null);
    expect(notes.textContent).toBe(shown ?? '');
    expect(notes.children).toHaveLength(0);
  });

  it('keeps a megabyte of notes as one text node', async () => {
    const body = '<p>x</p>'.repeat(131_072);
    await startPage({ ...OFFER, body });
    expect(el('update-notes').textContent).toBe(body);
    expect(el('update-notes').children).toHaveLength(0);
  });
});

describe('the update dialog', () => {
  it('stays open on Escape and closes on Later or beside its box, leaving the badge', async () => {
    await startPage();
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    expect(el('update-modal').hidden).toBe(false);

    el('update-modal').querySelector<HTMLElement>('.modal-box')!.click();
    expect(el('update-modal').hidden).toBe(false);
    el('update-modal').click();
    expect(el('update-modal').hidden).toBe(true);
    expect(el('hdr-update').hidden).toBe(false);
  });

  it('Later, then the badge installs at once without asking again', async () => {
    await startPage();
    heldDownload();
    el('update-later').click();
    expect(el('update-modal').hidden).toBe(true);
    el('hdr-update').click();
    await flushPromises();
    expect(el('update-modal').hidden).toBe(true);
    expect(el('busy-overlay').hidden).toBe(false);
    expect(el('busy-text').textContent).toBe('Downloading update 1.0.2… The app will restart when done.');
    expect(bridge.calls).toContainEqual({
      command: 'plugin:updater|download_and_install',
      args: { rid: 7 },
    });
  });
});

describe('installing an update', () => {
  it('follows a download of known length with the bar, then relaunches', async () => {
    await startPage();
    const download = heldDownload();
    el('update-now').click();
    await flushPromises();
    expect(el('update-modal').hidden).toBe(true);
    bridge.emit('updater://download-progress', { event: 'Started', data: { contentLength: 204800 } });
    bridge.emit('updater://download-progress', { event: 'Progress', data: { chunkLength: 51200 } });
    bridge.emit('updater://download-progress', { event: 'Progress', data: { chunkLength: 51200 } });
    expect(el('busy-prog').hidden).toBe(false);
    expect(el('busy-sub').textContent).toBe('downloading 50% (100/200 KB)');

    download.end(true);
    await flushPromises();
    expect(logText()).toContain('app update installed — relaunching');
    expect(bridge.calls.map((c) => c.command)).toContain('plugin:process|restart');
    expect(el('busy-overlay').hidden).toBe(false);

    // Restarting: a second press does nothing.
    el('hdr-update').click();
    await flushPromises();
    expect(bridge.calls.filter((c) => c.command === 'plugin:updater|download_and_install')).toHaveLength(1);
  });

  it('shows the text without a bar while the length is unknown', async () => {
    await startPage();
    heldDownload();
    el('update-now').click();
    await flushPromises();
    bridge.emit('updater://download-progress', { event: 'Started', data: {} });
    bridge.emit('updater://download-progress', { event: 'Progress', data: { chunkLength: 4096 } });
    expect(el('busy-overlay').hidden).toBe(false);
    expect(el('busy-prog').hidden).toBe(true);
    expect(el('busy-sub').hidden).toBe(true);
  });

  it.each([
    ['the download', 'download', 'the package signature does not verify'],
    ['the relaunch', 'restart', 'restart failed: no such file'],
  ])('a failure of %s is logged, closes the overlay and keeps the badge for a retry', async (_n, where, error) => {
    await startPage();
    const download = heldDownload();
    if (where === 'restart') {
      bridge.answers.set('plugin:process|restart', async () => {
        throw error;
      });
    }
    el('update-now').click();
    await flushPromises();
    expect(el('hdr-update').hidden).toBe(false);
    download.end(where !== 'download', error);
    await flushPromises();
    await flushPromises();
    expect(logText()).toContain(`app update failed: ${error}`);
    expect(el('busy-overlay').hidden).toBe(true);
    expect(el('hdr-update').hidden).toBe(false);
    // The listener of the failed download is gone: late events change nothing.
    bridge.emit('updater://download-progress', { event: 'Progress', data: { chunkLength: 1 } });
    expect(bridge.handlers.get('updater://download-progress') ?? []).toHaveLength(0);

    heldDownload();
    el('hdr-update').click();
    await flushPromises();
    expect(el('busy-overlay').hidden).toBe(false);
    expect(bridge.calls.filter((c) => c.command === 'plugin:updater|download_and_install')).toHaveLength(2);
  });
});
