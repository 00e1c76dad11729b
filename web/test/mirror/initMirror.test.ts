import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installImageData } from './fakeCanvas';
import { FakeBridge, loadPage } from '../support';

beforeEach(() => {
  vi.resetModules();
  installImageData();
  loadPage();
  new FakeBridge().install();
});

afterEach(() => {
  vi.restoreAllMocks();
  delete window.__VESPARO_BRIDGE__;
});

async function startPage(): Promise<typeof import('../../src/mirror/mirrorPanels')> {
  const startup = await import('../../src/main/startup');
  await import('../../src/mirror/initMirror');
  const panels = await import('../../src/mirror/mirrorPanels');
  expect(panels.mirrorPanels.scopePanel).toBeNull();
  startup.onDomReady();
  return panels;
}

describe('initMirror', () => {
  it('makes the scope panel on scope-canvas at start-up, showing the whole frame', async () => {
    const context = {} as CanvasRenderingContext2D;
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(context);
    const { mirrorPanels } = await startPage();
    const panel = mirrorPanels.scopePanel;
    expect(panel?.ctx).toBe(context);
    expect([panel?.sy, panel?.sx]).toEqual([0, 0]);
  });

  it('gives a panel without a drawing context when the canvas is missing', async () => {
    document.getElementById('scope-canvas')?.remove();
    const { mirrorPanels } = await startPage();
    expect(mirrorPanels.scopePanel?.ctx).toBeNull();
  });
});
