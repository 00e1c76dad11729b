import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { showBusy, showBusyProgress } from '../src/main/busy';
import { closeConfirmDialog, noticeDialog, openConfirm, bindConfirmDialog } from '../src/main/confirmDialog';
import { bindDialogKeyboard } from '../src/main/dialogKeyboard';
import { setConnState } from '../src/main/connState';
import { allowsContextMenu } from '../src/main/contextMenu';
import { EVENT_LOG_LINES, logEvent } from '../src/main/eventLog';
import { PAGE_VIEWS, showPage } from '../src/main/pages';
import { bindSiteLink } from '../src/main/site';
import { el, FakeBridge, flushPromises, loadPage } from './support';

beforeEach(loadPage);
afterEach(() => {
  vi.useRealTimers();
  delete window.__VESPARO_BRIDGE__;
});

describe('setConnState', () => {
  it.each([
    ['conn.connected', undefined, 'connected', true, false],
    ['conn.disconnected', undefined, 'disconnected', false, false],
    ['conn.storage_mode', { mount: '/media/pedal' }, 'storage mode (/media/pedal)', false, true],
    ['conn.storage_switching', undefined, 'switching to storage mode\u2026', false, true],
    [
      'conn.ejected_poweroff',
      undefined,
      'ejected \u2014 unplug USB, then power the pedal with the power supply only',
      false,
      false,
    ],
    ['conn.unknown', undefined, 'conn.unknown', false, false],
  ])('%s', (key, vars, text, on, storage) => {
    setConnState('conn.connected');
    setConnState('conn.storage_mode', { mount: 'x' });
    setConnState(key, vars);
    const state = el('conn-state');
    expect(state.textContent).toBe(text);
    // Where the header cuts the line, its tooltip still holds it whole.
    expect(state.title).toBe(text);
    expect(state.classList.contains('on')).toBe(on);
    expect(state.classList.contains('storage')).toBe(storage);
  });
});

describe('busy overlay', () => {
  const bar = () => el('busy-prog');
  const sub = () => el('busy-sub');
  const fill = () => el('busy-prog-fill');

  it('shows a text, hides with null and keeps the old text', () => {
    showBusy('Ejecting\u2026');
    expect(el('busy-overlay').hidden).toBe(false);
    expect(el('busy-text').textContent).toBe('Ejecting\u2026');
    showBusy(null);
    expect(el('busy-overlay').hidden).toBe(true);
    expect(el('busy-text').textContent).toBe('Ejecting\u2026');
  });

  it.each([
    ['write', 45000, 65536, '68%', 'writing 68% (44/64 KB)'],
    ['verify', 1536, 1024, '150%', 'verifying 150% (2/1 KB)'],
    ['update', 512, 1024, '50%', 'downloading 50% (1/1 KB)'],
    ['something else', 0, 2048, '0%', 'verifying 0% (0/2 KB)'],
    ['write', 1535, 3072, '49%', 'writing 49% (1/3 KB)'],
  ])('progress in phase %s, %i of %i', (phase, done, total, width, line) => {
    showBusy('Placing\u2026');
    showBusyProgress(phase, done, total);
    expect(bar().hidden).toBe(false);
    expect(sub().hidden).toBe(false);
    expect(fill().style.width).toBe(width);
    expect(sub().textContent).toBe(line);
  });

  it('ignores progress while hidden or without a positive total', () => {
    showBusyProgress('write', 10, 100);
    expect(bar().hidden).toBe(true);
    showBusy('Placing\u2026');
    showBusyProgress('write', 10, 0);
    showBusyProgress('write', 10, -5);
    expect(bar().hidden).toBe(true);
    expect(sub().textContent).toBe('');
  });

  it('drops the bar with every new busy text until the next progress', () => {
    showBusy('one');
    showBusyProgress('write', 50, 100);
    showBusy('two');
    expect(bar().hidden).toBe(true);
    expect(sub().hidden).toBe(true);
    showBusyProgress('verify', 100, 100);
    expect(bar().hidden).toBe(false);
    expect(sub().textContent).toBe('verifying 100% (0/0 KB)');
  });

  it('does nothing when its elements are missing', () => {
    el('busy-prog-fill').remove();
    expect(() => showBusy('x')).not.toThrow();
    expect(el('busy-overlay').hidden).toBe(true);
  });
});

describe('event log', () => {
  const lines = () => (el('event-log').textContent ?? '').split('\n').filter((l) => l !== '');

  it('stamps each line with the local time to the millisecond', () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2024, 4, 6, 14, 3, 7, 45));
    logEvent('first');
    vi.setSystemTime(new Date(2024, 4, 6, 9, 0, 0, 5));
    logEvent('second');
    expect(el('event-log').textContent).toBe('09:00:00.005  second\n14:03:07.045  first\n');
  });

  it('keeps the newest 20 lines, newest first', () => {
    for (let i = 1; i <= 21; i++) logEvent(`line ${i}`);
    const kept = lines();
    expect(kept).toHaveLength(EVENT_LOG_LINES);
    expect(kept[0]).toMatch(/^\d\d:\d\d:\d\d\.\d{3} {2}line 21$/);
    expect(kept[19]).toMatch(/ {2}line 2$/);
  });

  it('counts a text with line breaks as several lines', () => {
    for (let i = 1; i <= 19; i++) logEvent(`old ${i}`);
    logEvent('a\nb\nc');
    const kept = lines();
    expect(kept).toHaveLength(20);
    expect(kept.slice(0, 3).map((l) => l.replace(/^\S+ {2}/, ''))).toEqual(['a', 'b', 'c']);
    expect(kept[19]).toMatch(/old 3$/);
  });

  it('shows control and direction characters of a line as visible signs, its line breaks as breaks', () => {
    logEvent('LIBRARY LOAD \u202eevil\u0007.vps\nnext \u001b[2J');
    expect(lines().map((l) => l.replace(/^\S+ {2}/, ''))).toEqual(['LIBRARY LOAD \ufffdevil\u2407.vps', 'next \u241b[2J']);
  });

  it('keeps the text as text', () => {
    logEvent('<img src=x onerror=alert(1)>');
    expect(el('event-log').querySelector('img')).toBeNull();
    expect(el('event-log').textContent).toContain('<img src=x onerror=alert(1)>');
  });
});

describe('confirmation dialog', () => {
  beforeEach(() => {
    closeConfirmDialog();
    bindConfirmDialog();
    bindDialogKeyboard();
  });

  const footerIds = () => [...el('confirm-ok').parentElement!.children].map((b) => b.id);

  it('asks a two-way question with OK at the right', () => {
    const onOk = vi.fn();
    openConfirm('Overwrite slot 5?', 'Overwrite', onOk);
    expect(el('confirm-modal').hidden).toBe(false);
    expect(el('confirm-msg').textContent).toBe('Overwrite slot 5?');
    expect(el('confirm-ok').textContent).toBe('Overwrite');
    expect(el('confirm-alt').hidden).toBe(true);
    expect(el('confirm-modal').classList.contains('choice')).toBe(false);
    expect(footerIds()).toEqual(['confirm-cancel', 'confirm-alt', 'confirm-ok']);
    el('confirm-ok').click();
    expect(onOk).toHaveBeenCalledOnce();
    expect(el('confirm-modal').hidden).toBe(true);
  });

  it('orders a three-way choice OK, alternative, Cancel and restores the order afterwards', () => {
    const onAlt = vi.fn();
    openConfirm('Switch?', 'Save & Switch', vi.fn(), { label: 'Discard & Switch', onAlt });
    expect(footerIds()).toEqual(['confirm-ok', 'confirm-alt', 'confirm-cancel']);
    expect(el('confirm-modal').classList.contains('choice')).toBe(true);
    expect(el('confirm-alt').textContent).toBe('Discard & Switch');
    el('confirm-alt').click();
    expect(onAlt).toHaveBeenCalledOnce();

    openConfirm('Again?', 'OK', vi.fn());
    expect(footerIds()).toEqual(['confirm-cancel', 'confirm-alt', 'confirm-ok']);
    expect(el('confirm-alt').hidden).toBe(true);
    expect(el('confirm-alt').textContent).toBe('');
    expect(el('confirm-modal').classList.contains('choice')).toBe(false);
  });

  it.each([
    ['Cancel', () => el('confirm-cancel').click()],
    ['the backdrop', () => el('confirm-modal').click()],
    ['Escape', () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))],
    ['another part', () => closeConfirmDialog()],
  ])('%s closes running only the dismissal, once', (_how, close) => {
    const onOk = vi.fn();
    const onAlt = vi.fn();
    const onDismiss = vi.fn();
    openConfirm('Q?', 'OK', onOk, { label: 'Alt', onAlt }, onDismiss);
    close();
    expect(el('confirm-modal').hidden).toBe(true);
    el('confirm-ok').click();
    el('confirm-alt').click();
    closeConfirmDialog();
    expect(onOk).not.toHaveBeenCalled();
    expect(onAlt).not.toHaveBeenCalled();
    expect(onDismiss).toHaveBeenCalledOnce();
  });

  it.each([
    ['OK', 'confirm-ok'],
    ['the alternative', 'confirm-alt'],
  ])('%s is an answer, not a dismissal', (_how, id) => {
    const onDismiss = vi.fn();
    openConfirm('Q?', 'OK', vi.fn(), { label: 'Alt', onAlt: vi.fn() }, onDismiss);
    el(id).click();
    closeConfirmDialog();
    expect(onDismiss).not.toHaveBeenCalled();
  });

  it('dismisses a question another one takes the place of', () => {
    const onDismiss = vi.fn();
    openConfirm('first', 'OK', vi.fn(), undefined, onDismiss);
    noticeDialog('second');
    expect(onDismiss).toHaveBeenCalledOnce();
    el('confirm-ok').click();
    expect(onDismiss).toHaveBeenCalledOnce();
  });

  it('a click inside the box does not close it', () => {
    openConfirm('Q?', 'OK', vi.fn());
    el('confirm-msg').click();
    expect(el('confirm-modal').hidden).toBe(false);
  });

  it('lets the OK callback open a new dialog that keeps its own callbacks', () => {
    const second = vi.fn();
    openConfirm('first', 'OK', () => openConfirm('second', 'Retry', second));
    el('confirm-ok').click();
    expect(el('confirm-modal').hidden).toBe(false);
    expect(el('confirm-msg').textContent).toBe('second');
    el('confirm-ok').click();
    expect(second).toHaveBeenCalledOnce();
  });

  it('replaces the callbacks of a dialog opened over another', () => {
    const first = vi.fn();
    const second = vi.fn();
    openConfirm('first', 'OK', first);
    openConfirm('second', 'OK', second);
    el('confirm-ok').click();
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledOnce();
  });

  it('shows a notice with only OK', () => {
    openConfirm('Q?', 'X', vi.fn(), { label: 'Alt', onAlt: vi.fn() });
    noticeDialog('Done.');
    expect(el('confirm-cancel').hidden).toBe(true);
    expect(el('confirm-alt').hidden).toBe(true);
    expect(el('confirm-ok').textContent).toBe('OK');
    expect(el('confirm-modal').classList.contains('choice')).toBe(false);
    expect(footerIds()).toEqual(['confirm-cancel', 'confirm-alt', 'confirm-ok']);
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    expect(el('confirm-modal').hidden).toBe(true);
  });

  it('opens the link of a notice in the browser through the shell and closes', async () => {
    const bridge = new FakeBridge().install();
    bridge.answers.set('plugin:opener|open_url', async () => null);
    noticeDialog('Update your firmware.', { label: 'Firmware update page', url: 'https://example.test/x' });
    expect(el('confirm-alt').hidden).toBe(false);
    expect(el('confirm-alt').textContent).toBe('Firmware update page');
    el('confirm-alt').click();
    await flushPromises();
    expect(el('confirm-modal').hidden).toBe(true);
    expect(bridge.calls).toEqual([{ command: 'plugin:opener|open_url', args: { url: 'https://example.test/x' } }]);
  });

  it.each([
    [
      'a notice’s link',
      () => {
        noticeDialog('Update your firmware.', { label: 'Firmware update page', url: 'https://example.test/x' });
        el('confirm-alt').click();
      },
      'https://example.test/x',
    ],
    [
      'the site link',
      () => {
        bindSiteLink();
        el('nav-site').click();
      },
      'https://tornwick.com/',
    ],
  ])('says in the notice line when %s cannot be opened', async (_what, open, url) => {
    const bridge = new FakeBridge().install();
    bridge.answers.set('plugin:opener|open_url', async () => {
      throw 'xdg-open failed (os error 2)';
    });
    open();
    await flushPromises();
    expect(el('page-notice').hidden).toBe(false);
    expect(el('page-notice-text').textContent).toBe(`Open ${url} failed: xdg-open failed (os error 2)`);
  });

  it('keeps message line breaks and inserts outside text as text', () => {
    openConfirm('Couldn\u2019t connect.\n<b>err</b>', '<i>OK</i>', vi.fn());
    expect(el('confirm-msg').textContent).toBe('Couldn\u2019t connect.\n<b>err</b>');
    expect(el('confirm-msg').querySelector('b')).toBeNull();
    expect(el('confirm-ok').querySelector('i')).toBeNull();
  });
});

describe('showPage', () => {
  const roots = { edit: 'editor', library: 'page-library', storage: 'page-storage', firmware: 'page-firmware' };

  it.each(PAGE_VIEWS.map((v) => [v]))('shows %s alone and remembers it', (view) => {
    showPage(view);
    for (const v of PAGE_VIEWS) {
      expect(el(roots[v]).hidden, v).toBe(v !== view);
      expect(el(`nav-${v}`).classList.contains('active'), v).toBe(v === view);
    }
    expect(el('app-header').classList.contains('non-edit')).toBe(view !== 'edit');
    expect(window.localStorage.getItem('ui.view')).toBe(view);
  });

  it('leaves dialogs, overlays and the storage state alone', () => {
    showBusy('Ejecting\u2026');
    openConfirm('Q?', 'OK', vi.fn());
    el('editor').classList.add('storage');
    showPage('library');
    showPage('edit');
    expect(el('busy-overlay').hidden).toBe(false);
    expect(el('confirm-modal').hidden).toBe(false);
    expect(el('editor').classList.contains('storage')).toBe(true);
  });

  it('skips missing elements', () => {
    el('page-firmware').remove();
    el('nav-storage').remove();
    expect(() => showPage('firmware')).not.toThrow();
    expect(el('editor').hidden).toBe(true);
  });
});

describe('context menu', () => {
  it.each([
    ['the header name field', () => el('hdr-name'), true],
    ['a search field', () => el('slot-search'), true],
    ['a number field', () => el('viz-rate-div'), true],
    ['an input without a type', () => withChild('<input id="t">', 't'), true],
    ['a textarea', () => withChild('<textarea id="t"></textarea>', 't'), true],
    ['inside a contenteditable element', () => withChild('<div contenteditable><b id="t">x</b></div>', 't'), true],
    ['a button', () => el('hid-connect'), false],
    ['a canvas', () => el('scope-canvas'), false],
    ['a select', () => el('storage-method-table'), false],
    ['a check box', () => withChild('<input id="t" type="checkbox">', 't'), false],
    ['a range slider', () => withChild('<input id="t" type="range">', 't'), false],
    ['empty space', () => document.body, false],
  ])('%s', (_what, target, allowed) => {
    expect(allowsContextMenu(target())).toBe(allowed);
  });

  it('prevents the menu without a target', () => {
    expect(allowsContextMenu(null)).toBe(false);
  });
});

function withChild(html: string, id: string): HTMLElement {
  const holder = document.createElement('div');
  holder.innerHTML = html;
  document.body.appendChild(holder);
  return el(id);
}
