import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DICTIONARY } from '../src/i18n';
import { el, FakeBridge, flushPromises, loadPage } from './support';

type Startup = typeof import('../src/main/startup');
type StartupPhase = import('../src/main/startup').StartupPhase;

async function freshStartup(): Promise<Startup> {
  vi.resetModules();
  return import('../src/main/startup');
}

let bridge: FakeBridge;

beforeEach(() => {
  loadPage();
  bridge = new FakeBridge().install();
  bridge.answers.set('plugin:app|version', async () => '1.0.1');
  bridge.answers.set('plugin:opener|open_url', async () => null);
});

afterEach(() => {
  vi.useRealTimers();
  delete window.__VESPARO_BRIDGE__;
});

describe('start-up', () => {
  it('opens EDIT offline with Connect, whatever page was shown last', async () => {
    window.localStorage.setItem('ui.view', 'firmware');
    const { onDomReady } = await freshStartup();
    onDomReady();
    expect(window.localStorage.getItem('ui.view')).toBe('edit');
    expect(el('editor').hidden).toBe(false);
    expect(el('editor').classList.contains('offline')).toBe(true);
    expect(el('page-firmware').hidden).toBe(true);
    expect(el('nav-edit').classList.contains('active')).toBe(true);
    expect(el('conn-state').textContent).toBe('disconnected');
    expect(el('log-drawer').hidden).toBe(true);
    expect(el('legacy').hidden).toBe(true);
    expect(el('hid-storage').title).toBe(DICTIONARY['sto.switch.title']);
  });

  it('switches pages from the tabs', async () => {
    const { onDomReady } = await freshStartup();
    onDomReady();
    el('nav-storage').click();
    expect(el('page-storage').hidden).toBe(false);
    expect(el('editor').hidden).toBe(true);
    expect(el('app-header').classList.contains('non-edit')).toBe(true);
    expect(window.localStorage.getItem('ui.view')).toBe('storage');
    el('nav-edit').click();
    expect(el('app-header').classList.contains('non-edit')).toBe(false);
  });

  it('shows the version once it arrives, and nothing when the query fails', async () => {
    const { onDomReady } = await freshStartup();
    onDomReady();
    expect(el('app-version').textContent).toBe('');
    await flushPromises();
    expect(el('app-version').textContent).toBe('v1.0.1');

    loadPage();
    bridge.answers.set('plugin:app|version', async () => {
      throw 'no version';
    });
    (await freshStartup()).onDomReady();
    await flushPromises();
    expect(el('app-version').textContent).toBe('');
  });

  it('feeds "storage://progress" into the busy overlay', async () => {
    const { onDomReady } = await freshStartup();
    const { showBusy } = await import('../src/main/busy');
    onDomReady();
    await flushPromises();
    bridge.emit('storage://progress', { phase: 'write', done: 45000, total: 65536 });
    expect(el('busy-prog').hidden).toBe(true);
    showBusy('Placing');
    bridge.emit('storage://progress', { phase: 'write', done: 45000, total: 65536 });
    expect(el('busy-sub').textContent).toBe('writing 68% (44/64 KB)');
  });

  it('opens the site in the browser without navigating', async () => {
    const { onDomReady } = await freshStartup();
    onDomReady();
    const click = new MouseEvent('click', { bubbles: true, cancelable: true });
    el('nav-site').dispatchEvent(click);
    expect(click.defaultPrevented).toBe(true);
    await flushPromises();
    expect(bridge.calls).toContainEqual({
      command: 'plugin:opener|open_url',
      args: { url: el<HTMLAnchorElement>('nav-site').href },
    });
  });

  it('prevents the context menu outside text fields', async () => {
    const { onDomReady } = await freshStartup();
    onDomReady();
    const onButton = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    el('hid-connect').dispatchEvent(onButton);
    const onName = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    el('hdr-name').dispatchEvent(onName);
    expect(onButton.defaultPrevented).toBe(true);
    expect(onName.defaultPrevented).toBe(false);
  });

  it('binds the event log Clear button', async () => {
    const { onDomReady } = await freshStartup();
    const { logEvent } = await import('../src/main/eventLog');
    onDomReady();
    logEvent('x');
    el('log-clear').click();
    expect(el('event-log').textContent).toBe('');
  });

  it('binds the confirmation dialog', async () => {
    const { onDomReady } = await freshStartup();
    const { openConfirm } = await import('../src/main/confirmDialog');
    onDomReady();
    const onOk = vi.fn();
    openConfirm('Q?', 'OK', onOk);
    el('confirm-ok').click();
    expect(onOk).toHaveBeenCalledOnce();
  });
});

describe('start-up steps of other parts', () => {
  it('run by phase and place, whatever order they joined in', async () => {
    const startup = await freshStartup();
    const order: string[] = [];
    const join = (name: string, phase: StartupPhase, place: number, run: () => void = () => order.push(name)) =>
      startup.joinStartup({ name, phase, place, run });
    join('find-pedal', 'connect', 10);
    join('mirror', 'build', 40);
    join('editor-refresh', 'draw', 10, () => {
      // The editor is built before the frame shows its first page.
      order.push(`editor-refresh (ui.view=${window.localStorage.getItem('ui.view')})`);
    });
    join('editor-cards', 'build', 10);
    join('drop-handlers', 'listen', 20, () => order.push(`drop-handlers (title applied: ${el('hid-storage').title !== ''})`));
    startup.onDomReady();
    expect(order).toEqual([
      'drop-handlers (title applied: true)',
      'editor-cards',
      'mirror',
      'editor-refresh (ui.view=null)',
      'find-pedal',
    ]);
  });

  it('a failing step is logged and the later steps still run', async () => {
    const startup = await freshStartup();
    const later = vi.fn();
    startup.joinStartup({
      name: 'library-list',
      phase: 'wire',
      place: 70,
      run: () => {
        throw new Error('boom');
      },
    });
    startup.joinStartup({ name: 'find-pedal', phase: 'connect', place: 10, run: later });
    startup.onDomReady();
    expect(later).toHaveBeenCalledOnce();
    expect(el('event-log').textContent).toContain('start-up step library-list failed: boom');
    expect(el('nav-edit').classList.contains('active')).toBe(true);
  });

  it("refuses a second step of a name, the frame's own names, and a place already taken", async () => {
    const startup = await freshStartup();
    startup.joinStartup({ name: 'drive-watcher', phase: 'wire', place: 130, run: vi.fn() });
    expect(() => startup.joinStartup({ name: 'drive-watcher', phase: 'wire', place: 131, run: vi.fn() })).toThrow(/already/);
    expect(() => startup.joinStartup({ name: 'pages', phase: 'wire', place: 21, run: vi.fn() })).toThrow(/already/);
    expect(() => startup.joinStartup({ name: 'other', phase: 'wire', place: 130, run: vi.fn() })).toThrow(/share place 130/);
  });

  it('runs a delayed step once, that long after start-up', async () => {
    vi.useFakeTimers();
    const startup = await freshStartup();
    const check = vi.fn();
    startup.joinStartup({ name: 'update-check', phase: 'wire', place: 170, delayMs: 3000, run: check });
    startup.onDomReady();
    expect(check).not.toHaveBeenCalled();
    vi.advanceTimersByTime(2999);
    expect(check).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(check).toHaveBeenCalledOnce();
    vi.advanceTimersByTime(60_000);
    expect(check).toHaveBeenCalledOnce();
  });
});

describe("the page's start-up order", () => {
  // The order the page starts in; the parts join it through their phases and places.
  const ORDER = [
    'hide-drawers',
    'context-menu',
    'dictionary',
    'progress-listener',
    'drop-handlers',
    'listing-progress',
    'connect-buttons',
    'storage-mode-buttons',
    'scope-fullscreen',
    'close-question',
    'editor-cards',
    'quick-fields',
    'settings-cards',
    'mirror',
    'editor-refresh',
    'settings-staging',
    'pages',
    'list-search',
    'library-load',
    'midi-learn',
    'library-buttons',
    'library-list',
    'eject-and-connect',
    'editor-connect',
    'storage-kind-buttons',
    'table-method',
    'firmware-buttons',
    'drive-watcher',
    'version',
    'site-link',
    'update-controls',
    'update-check',
    'slot-transfer-buttons',
    'library-entry-actions',
    'log-clear',
    'restore-dialog',
    'backup-list',
    'header-name',
    'header-save',
    'header-set-default',
    'confirm-dialog',
    'dialog-keyboard',
    'undo-keys',
    'save-as',
    'stream-buttons',
    'screen-capture',
    'find-pedal',
  ];

  it('is the one the parts give when loaded as the page loads them', async () => {
    vi.resetModules();
    await import('../src/main/main');
    const { startupSteps } = await import('../src/main/startup');
    const steps = startupSteps();
    expect(steps.map((step) => step.name)).toEqual(ORDER);
    expect(steps.filter((step) => step.delayMs !== undefined).map((s) => [s.name, s.delayMs])).toEqual([['update-check', 3000]]);
    // Loading every part of the page takes a while on a busy machine.
  }, 60_000);
});
