// An open dialog owns the keyboard: Tab goes round its controls, no key reaches the
// page behind it, Escape presses its Cancel, and focus comes back when it closes.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { applyDictionary } from '../src/i18n';
import { bindConfirmDialog, noticeDialog, openConfirm } from '../src/main/confirmDialog';
import { bindDialogKeyboard } from '../src/main/dialogKeyboard';
import { el, loadPage } from './support';

const press = (key: string, init: KeyboardEventInit = {}) =>
  (document.activeElement ?? document.body).dispatchEvent(
    new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init }),
  );
const settle = () => new Promise((resolve) => setTimeout(resolve));
const focused = () => document.activeElement?.id;

let behind: ReturnType<typeof vi.fn>;

beforeEach(() => {
  loadPage();
  applyDictionary();
  bindConfirmDialog();
  bindDialogKeyboard();
  behind = vi.fn();
  window.addEventListener('keydown', behind);
  el('nav-library').focus();
  return () => window.removeEventListener('keydown', behind);
});

describe('a dialog open over the page', () => {
  it('takes focus to its Cancel, goes round its own buttons with Tab, and gives focus back when it closes', async () => {
    const onOk = vi.fn();
    openConfirm('Discard?', 'Discard', onOk);
    await settle();
    expect(focused()).toBe('confirm-cancel');
    press('Tab');
    expect(focused()).toBe('confirm-ok');
    press('Tab');
    expect(focused()).toBe('confirm-cancel');
    press('Tab', { shiftKey: true });
    expect(focused()).toBe('confirm-ok');
    press('Escape');
    expect(el('confirm-modal').hidden).toBe(true);
    expect(onOk).not.toHaveBeenCalled();
    await settle();
    expect(focused()).toBe('nav-library');
  });

  it.each(['ArrowUp', 'ArrowDown', ' ', 'Enter', 'z'])('keeps %j from the page behind it', async (key) => {
    openConfirm('Discard?', 'Discard', vi.fn());
    await settle();
    el('nav-library').dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
    press(key, { ctrlKey: key === 'z' });
    expect(behind).not.toHaveBeenCalled();
    expect(focused()).toBe('confirm-cancel');
  });

  it.each([
    ['Save As', 'saveas-modal', 'saveas-cancel'],
    ['the restore dialog', 'restore-modal', 'restore-cancel'],
    ['the drop question', 'drop-kind-modal', 'drop-kind-cancel'],
  ])('Escape in %s presses its Cancel', async (_what, dialog, cancel) => {
    const pressed = vi.fn();
    el(cancel).addEventListener('click', pressed);
    el(dialog).hidden = false;
    await settle();
    expect(focused()).toBe(cancel);
    press('Escape');
    expect(pressed).toHaveBeenCalledOnce();
  });

  it('Escape on a notice closes it as OK does; the update offer has no Cancel and stays', async () => {
    noticeDialog('Done.');
    await settle();
    press('Escape');
    expect(el('confirm-modal').hidden).toBe(true);
    el('update-modal').hidden = false;
    await settle();
    press('Escape');
    expect(el('update-modal').hidden).toBe(false);
    expect(behind).not.toHaveBeenCalled();
  });

  it('the question asked over another dialog owns the keys until it closes', async () => {
    el('saveas-modal').hidden = false;
    openConfirm('Close the window anyway?', 'Close anyway', vi.fn());
    await settle();
    expect(focused()).toBe('confirm-cancel');
    press('Escape');
    expect(el('saveas-modal').hidden).toBe(false);
    await settle();
    expect(focused()).toBe('saveas-cancel');
  });

  it('with no dialog open, keys reach the page', () => {
    press('ArrowUp');
    expect(behind).toHaveBeenCalledOnce();
  });
});
