// Files dropped on the window: sorting by extension, the kind of WAV files,
// one import_dropped per drop, and the toast with one line per file.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DropItem, DropResult } from '../../src/main/manager/driveRecords';
import { startManagerPages } from './managerFixture';
import { el, flushPromises, logText } from '../support';

// The mirror's wave display and the library list stand in.
vi.mock('../../src/mirror/oscWave');
vi.mock('../../src/main/manager/libraryList');

type Page = Awaited<ReturnType<typeof startManagerPages>>;
let page: Page;
let pointAt: Element | null;

function okResult(item: DropItem, note = ''): DropResult {
  const name = item.path.slice(item.path.lastIndexOf('/') + 1);
  return { file_name: name, kind: item.kind, ok: true, saved: name, note };
}

function toastLines(): Array<[string, boolean]> {
  return [...el('drop-toast').querySelectorAll('div')].map((d) => [d.textContent ?? '', d.classList.contains('bad')]);
}

function importCalls() {
  return page.bridge.calls.filter((c) => c.command === 'import_dropped');
}

beforeEach(async () => {
  page = await startManagerPages();
  pointAt = null;
  document.elementFromPoint = vi.fn(() => pointAt);
  page.bridge.answers.set('import_dropped', async () => {
    const { items } = page.bridge.calls.at(-1)!.args as { items: DropItem[] };
    return items.map((item) => okResult(item, item.kind === 'table' ? 'wavetable 64×128 ✓' : ''));
  });
});

afterEach(() => {
  vi.useRealTimers();
  delete window.__VESPARO_BRIDGE__;
  Object.defineProperty(window, 'devicePixelRatio', { value: 1, configurable: true });
});

describe('a drop', () => {
  it('on the tables pane: no dialog, sidecar first, then results in item order, lists refreshed', async () => {
    pointAt = el('storage-local-pane-table').querySelector('table');
    await page.drop.importDroppedPaths(
      ['/d/pad.WAV', '/d/fw.bin.sha256', '/d/Lead.vps', '/d/fw.bin', '/d/notes.txt', '/d/._pad.wav', '/d/.DS_Store'],
      { x: 10, y: 10 },
    );
    expect(el('drop-kind-modal').hidden).toBe(true);
    expect(importCalls()).toEqual([
      {
        command: 'import_dropped',
        args: {
          items: [
            { path: '/d/Lead.vps', kind: 'preset' },
            { path: '/d/fw.bin', kind: 'firmware' },
            { path: '/d/pad.WAV', kind: 'table' },
          ],
          method: 'auto',
        },
      },
    ]);
    expect(toastLines()).toEqual([
      ['fw.bin.sha256 — checksum file — imported together with its .bin', false],
      ['notes.txt — unsupported file type', true],
      ['Lead.vps → library/', false],
      ['fw.bin → library/firmware/', false],
      ['pad.WAV → library/tables/ — copied unchanged; on placing into a slot: wavetable 64×128 ✓', false],
    ]);
    expect(logText()).toContain('DROP OK: fw.bin.sha256 — checksum file');
    expect(logText()).toContain('DROP NG: notes.txt — unsupported file type');
    expect(page.refreshLibraryList).toHaveBeenCalledTimes(1);
    const listed = page.bridge.calls.filter((c) => c.command !== 'import_dropped').map((c) => c.command);
    expect(listed.sort()).toEqual(['storage_fw_local_list', 'storage_local_list']);
  });

  it.each([
    ['C:\\Users\\me\\Samples\\kick.wav', 'kick.wav'],
    ['/d/.wav', '.wav'],
    ['/d/folder', 'folder'],
  ])('%s is named %s; a bare ".wav" or a folder is unsupported', async (path, name) => {
    page.bridge.answers.set('import_dropped', async () => [{ file_name: name, kind: 'sample', ok: true, saved: name, note: '' }]);
    const done = page.drop.importDroppedPaths([path], null);
    await flushPromises();
    if (name === 'kick.wav') {
      expect(el('drop-kind-modal').hidden).toBe(false);
      el('drop-kind-sample').click();
      await done;
      expect(toastLines()).toEqual([['kick.wav → library/samples/', false]]);
    } else {
      await done;
      expect(importCalls()).toEqual([]);
      expect(toastLines()).toEqual([[`${name} — unsupported file type`, true]]);
    }
  });

  it('a path with markup in its name is shown as text', async () => {
    page.bridge.answers.set('import_dropped', async () => [
      { file_name: '<img src=x onerror=alert(1)>.vps', kind: 'preset', ok: false, saved: null, note: 'not a preset file' },
    ]);
    await page.drop.importDroppedPaths(['/d/<img src=x onerror=alert(1)>.vps'], null);
    expect(toastLines()).toEqual([['<img src=x onerror=alert(1)>.vps — not a preset file', true]]);
    expect(el('drop-toast').querySelector('img')).toBeNull();
  });

  it('of only "._" and ".DS_Store" files shows nothing', async () => {
    await page.drop.importDroppedPaths(['/d/._a.wav', '/d/.DS_Store'], null);
    expect(el('drop-toast').hidden).toBe(true);
    expect(page.bridge.calls).toEqual([]);
    expect(logText()).toBe('');
  });

  it('a whole failed call gives one line and refreshes nothing', async () => {
    page.bridge.answers.set('import_dropped', async () => {
      throw 'the library folder cannot be created';
    });
    await page.drop.importDroppedPaths(['/d/a.vps'], null);
    expect(toastLines()).toEqual([['the library folder cannot be created', true]]);
    expect(page.refreshLibraryList).not.toHaveBeenCalled();
  });

  // The window's close names it so: the copy goes to this computer, never to the pedal's drive.
  it.each([
    ['answered', true],
    ['refused', false],
  ])('runs as a copy into the library until its call is %s', async (_how, answered) => {
    let finish = (): void => {};
    page.bridge.answers.set(
      'import_dropped',
      () => new Promise((resolve, reject) => (finish = () => (answered ? resolve([]) : reject('no library')))),
    );
    // The fixture loads the page's modules afresh.
    const { runningLongJobs } = await import('../../src/main/longJobs');
    const done = page.drop.importDroppedPaths(['/d/a.vps'], null);
    await flushPromises();
    expect(runningLongJobs()).toEqual(['copy']);
    finish();
    await done;
    expect(runningLongJobs()).toEqual([]);
  });

  it('while the drive is closed imports WAV files without refreshing its lists', async () => {
    page.connection.storageMount = null;
    pointAt = el('storage-local-pane-table');
    const done = page.drop.importDroppedPaths(['/d/a.wav'], { x: 1, y: 1 });
    await flushPromises();
    expect(el('drop-kind-modal').hidden).toBe(false);
    el('drop-kind-table').click();
    await done;
    expect(page.bridge.calls.map((c) => c.command)).toEqual(['import_dropped']);
  });
});

describe('the kind dialog', () => {
  it.each([
    ['Cancel', () => el('drop-kind-cancel').click()],
    ['Escape', () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))],
    ['the backdrop', () => el('drop-kind-modal').click()],
  ])('%s cancels the WAV files; the preset is still imported', async (_how, cancel) => {
    const done = page.drop.importDroppedPaths(['/d/a.wav', '/d/p.vps', '/d/b.wav'], null);
    await flushPromises();
    expect(el('drop-kind-msg').textContent).toBe('Import 2 WAV file(s) as…');
    cancel();
    await done;
    expect(el('drop-kind-modal').hidden).toBe(true);
    expect(toastLines()).toEqual([
      ['a.wav — canceled', true],
      ['b.wav — canceled', true],
      ['p.vps → library/', false],
    ]);
  });

  it('a click inside the box does not cancel, and a second drop meanwhile is ignored', async () => {
    const done = page.drop.importDroppedPaths(['/d/a.wav'], null);
    await flushPromises();
    el('drop-kind-msg').click();
    expect(el('drop-kind-modal').hidden).toBe(false);
    await page.drop.importDroppedPaths(['/d/p.vps'], null);
    el('drop-kind-sample').click();
    await done;
    expect(importCalls()).toHaveLength(1);
    expect(toastLines()).toEqual([['a.wav → library/samples/', false]]);
  });
});

describe('the toast', () => {
  it('during the busy overlay says busy, without importing or logging', async () => {
    el('busy-overlay').hidden = false;
    await page.drop.importDroppedPaths(['/d/a.vps'], null);
    expect(toastLines()).toEqual([['busy — drop ignored; try again after the current operation', true]]);
    expect(page.bridge.calls).toEqual([]);
    expect(logText()).toBe('');
  });

  it('a second drop replaces the first and stays its full 6 s; a click hides it', async () => {
    await page.drop.importDroppedPaths(['/d/one.vps'], null);
    await vi.advanceTimersByTimeAsync(4000);
    await page.drop.importDroppedPaths(['/d/two.vps'], null);
    expect(toastLines()).toEqual([['two.vps → library/', false]]);
    await vi.advanceTimersByTimeAsync(5900);
    expect(el('drop-toast').hidden).toBe(false);
    await vi.advanceTimersByTimeAsync(100);
    expect(el('drop-toast').hidden).toBe(true);

    await page.drop.importDroppedPaths(['/d/three.vps'], null);
    el('drop-toast').click();
    expect(el('drop-toast').hidden).toBe(true);
  });
});

describe('the drag events', () => {
  it('show the overlay, mark the pane under the pointer in device pixels, and drop', async () => {
    Object.defineProperty(window, 'devicePixelRatio', { value: 2, configurable: true });
    const samplePane = el('storage-local-pane-sample');
    pointAt = samplePane.querySelector('.pane-head');
    page.bridge.emit('shell://drag-enter', { paths: ['/d/a.wav'], position: { x: 0, y: 0 } });
    expect(el('drop-overlay').hidden).toBe(false);
    page.bridge.emit('shell://drag-over', { position: { x: 300, y: 120 } });
    expect(document.elementFromPoint).toHaveBeenLastCalledWith(150, 60);
    expect(samplePane.classList.contains('drop-target')).toBe(true);
    expect(el('storage-local-pane-table').classList.contains('drop-target')).toBe(false);

    page.bridge.emit('shell://drag-drop', { paths: ['/d/a.wav'], position: { x: 300, y: 120 } });
    expect(el('drop-overlay').hidden).toBe(true);
    expect(samplePane.classList.contains('drop-target')).toBe(false);
    await flushPromises();
    expect(importCalls()[0]!.args).toEqual({ items: [{ path: '/d/a.wav', kind: 'sample' }], method: 'auto' });
  });

  it('no pane is marked while the drive is closed; leaving hides the overlay', async () => {
    page.connection.storageMount = null;
    pointAt = el('storage-local-pane-table');
    page.bridge.emit('shell://drag-enter', { paths: ['/d/a.wav'], position: { x: 0, y: 0 } });
    page.bridge.emit('shell://drag-over', { position: { x: 5, y: 5 } });
    expect(document.querySelector('.drop-target')).toBeNull();
    page.bridge.emit('shell://drag-leave', null);
    expect(el('drop-overlay').hidden).toBe(true);
  });

  it('the overlay stays away while the busy overlay is up', () => {
    el('busy-overlay').hidden = false;
    page.bridge.emit('shell://drag-enter', { paths: ['/d/a.wav'], position: { x: 0, y: 0 } });
    expect(el('drop-overlay').hidden).toBe(true);
  });
});
