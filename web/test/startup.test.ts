import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DICTIONARY } from '../src/i18n';
import { el, FakeBridge, flushPromises, loadPage } from './support';

type Startup = typeof import('../src/main/startup');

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
  it('run in the fixed order, whatever order they were registered in', async () => {
    const startup = await freshStartup();
    const order: string[] = [];
    const note = (name: string) => () => order.push(name);
    startup.registerStartupStep('find-pedal', note('find-pedal'));
    startup.registerStartupStep('mirror', note('mirror'));
    startup.registerStartupStep('editor-refresh', () => {
      // The editor is built before the frame shows its first page.
      order.push(`editor-refresh (ui.view=${window.localStorage.getItem('ui.view')})`);
    });
    startup.registerStartupStep('editor-cards', note('editor-cards'));
    startup.registerStartupStep('drop-handlers', () =>
      order.push(`drop-handlers (title applied: ${el('hid-storage').title !== ''})`),
    );
    startup.onDomReady();
    expect(order).toEqual([
      'drop-handlers (title applied: true)',
      'editor-cards',
      'mirror',
      'editor-refresh (ui.view=null)',
      'find-pedal',
    ]);
    expect(startup.STARTUP_STEPS).toHaveLength(44);
  });

  it('a failing step is logged and the later steps still run', async () => {
    const startup = await freshStartup();
    const later = vi.fn();
    startup.registerStartupStep('library-list', () => {
      throw new Error('boom');
    });
    startup.registerStartupStep('find-pedal', later);
    startup.onDomReady();
    expect(later).toHaveBeenCalledOnce();
    expect(el('event-log').textContent).toContain('start-up step library-list failed: boom');
    expect(el('nav-edit').classList.contains('active')).toBe(true);
  });

  it('refuses a second function for a step and the frame\'s own steps', async () => {
    const startup = await freshStartup();
    startup.registerStartupStep('drive-watcher', vi.fn());
    expect(() => startup.registerStartupStep('drive-watcher', vi.fn())).toThrow(/already/);
    expect(() => startup.registerStartupStep('pages', vi.fn())).toThrow(/frame/);
  });

  it('checks for an update once, 3,000 ms after start-up', async () => {
    vi.useFakeTimers();
    const startup = await freshStartup();
    const check = vi.fn();
    startup.registerStartupStep('update-check', check);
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
