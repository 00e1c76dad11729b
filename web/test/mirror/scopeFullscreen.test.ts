import { beforeEach, describe, expect, it, vi } from 'vitest';
import { el, FakeBridge, loadPage } from '../support';

type Fullscreen = typeof import('../../src/mirror/scopeFullscreen');

let fullscreen: Fullscreen;
let canvas: HTMLElement;

const isOn = (): boolean => !el('scope-fs').hidden;
const canvasHome = (): string | undefined => canvas.parentElement?.id;

beforeEach(async () => {
  vi.resetModules();
  loadPage();
  new FakeBridge().install();
  const startup = await import('../../src/main/startup');
  fullscreen = await import('../../src/mirror/scopeFullscreen');
  startup.onDomReady();
  canvas = el('scope-canvas');
});

describe('the full-window scope', () => {
  it('moves the scope canvas itself into the overlay and back', () => {
    el('scope-fs-btn').click();
    expect(isOn()).toBe(true);
    expect(canvasHome()).toBe('scope-fs');
    expect(el('scope-canvas')).toBe(canvas);
    expect(document.querySelectorAll('canvas#scope-canvas')).toHaveLength(1);
    expect(el('scope-home').querySelector('canvas')).toBeNull();
    el('scope-fs-btn').click();
    expect(isOn()).toBe(false);
    expect(canvasHome()).toBe('scope-home');
  });

  it.each([
    ['Escape', () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))],
    ['a click on the overlay', () => el('scope-fs').click()],
    ['a double-click on the scope', () => canvas.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }))],
  ])('is left with %s', (_, leave) => {
    canvas.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    expect(isOn()).toBe(true);
    leave();
    expect(isOn()).toBe(false);
    expect(canvasHome()).toBe('scope-home');
  });

  it('ignores Escape and other keys when not full-window', () => {
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    expect(isOn()).toBe(false);
    fullscreen.toggleScopeFullscreen(true);
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }));
    expect(isOn()).toBe(true);
  });

  it('does nothing when asked for the state it is in', () => {
    fullscreen.toggleScopeFullscreen(false);
    expect([isOn(), canvasHome()]).toEqual([false, 'scope-home']);
    fullscreen.toggleScopeFullscreen(true);
    fullscreen.toggleScopeFullscreen(true);
    expect([isOn(), canvasHome()]).toEqual([true, 'scope-fs']);
  });

  it('does nothing when a part of it is missing', () => {
    el('scope-home').remove();
    expect(() => fullscreen.toggleScopeFullscreen()).not.toThrow();
    expect(isOn()).toBe(false);
    expect(canvasHome()).not.toBe('scope-fs');
  });

  it('carries its titles from the dictionary', () => {
    expect(el('scope-fs').title).toBe('Click to exit');
    expect(el('scope-fs-btn').title).toBe('Fullscreen scope (double-click the scope also works; Esc to exit)');
  });
});
