import { describe, expect, it, vi } from 'vitest';
import { editState, isDirty } from '../../src/main/preset/editState';
import { presetName } from '../../src/main/preset/presetImage';
import { undoHistory } from '../../src/main/history/undoHistory';
import { overwriteLibraryFile, saveToLibrary } from '../../src/main/history/librarySave';
import { overwriteSlot } from '../../src/main/history/headerSave';
import {
  deleteLibraryEntry,
  duplicateLibraryEntry,
  filterRenameInput,
  loadLibraryEntry,
  revealLibrary,
  refreshLibraryList,
  renameLibraryEntry,
} from '../../src/main/manager/libraryList';
import { libraryPage, type LibraryEntry } from '../../src/main/manager/libraryState';
import { applyLibrarySearch } from '../../src/main/manager/libraryView';
import { libraryToSlot } from '../../src/main/manager/slotTransfer';
import { connected, sound, useLibraryPage } from './libraryFixture';
import { el, logLines } from '../support';

const page = useLibraryPage();

function entry(name: string, file = `${name}.vps`): LibraryEntry {
  return { file_name: file, path: `/lib/${file}`, vps: sound(name, 0xf800), modified_ms: Date.UTC(2026, 2, 4, 17, 6) };
}

function serveLibrary(entries: LibraryEntry[]): void {
  page.bridge.answers.set('library_list', async () => entries);
}

async function listAndSelect(entries: LibraryEntry[], index = 0): Promise<void> {
  serveLibrary(entries);
  await refreshLibraryList();
  el('lib-list').querySelectorAll('tr')[index]!.click();
}

describe('library list', () => {
  it('draws names, files and dates as text, and an empty or failed listing as such', async () => {
    serveLibrary([entry('<img src=x onerror=alert(1)>', 'a.vps'), entry('', 'b.vps')]);
    await refreshLibraryList();
    const rows = Array.from(el('lib-list').querySelectorAll('tr'));
    expect(
      rows.map((r) =>
        Array.from(r.cells)
          .slice(1)
          .map((c) => c.textContent),
      ),
    ).toEqual([
      ['<img src=x onerror=alert(1)>', 'a.vps', expect.stringMatching(/^03\/04, \d\d:06 [AP]M$/)],
      ['(unnamed)', 'b.vps', expect.any(String)],
    ]);
    expect(el('lib-list').querySelector('img')).toBeNull();
    expect(el('lib-status').textContent).toBe('2 items');

    page.bridge.answers.set('library_list', async () => {
      throw 'disk gone';
    });
    await refreshLibraryList();
    expect(el('lib-status').textContent).toBe('list failed');
    expect(el('lib-list').querySelectorAll('tr').length).toBe(2);
    expect(logLines()[0]).toBe('library_list failed: disk gone');
  });

  it('a selection shows the actions with the preset name; a listing clears it', async () => {
    await listAndSelect([entry('LEAD'), entry('PAD')], 1);
    expect(el('lib-actions').hidden).toBe(false);
    expect(el<HTMLInputElement>('lib-rename-input').value).toBe('PAD');
    expect(libraryPage.selectedLibraryEntry?.file_name).toBe('PAD.vps');
    await refreshLibraryList();
    expect(el('lib-actions').hidden).toBe(true);
    expect(libraryPage.selectedLibraryEntry).toBeNull();
  });
});

describe('a big library', () => {
  const files = Array.from({ length: 300 }, (_, n) => entry(`P${String(n).padStart(4, '0')}`));
  const drawnNames = () => Array.from(el('lib-list').querySelectorAll('.lib-name')).map((c) => c.textContent);
  const box = () => el('lib-list').parentElement!;
  const spacerPx = (where: string) => parseFloat(el(`lib-list-${where}`).style.height);

  function scrollTo(px: number): void {
    Object.defineProperty(box(), 'scrollTop', { value: px, configurable: true, writable: true });
    box().dispatchEvent(new Event('scroll'));
  }

  it('draws only the rows in view; the spacers keep the whole list’s height; scrolling draws further rows', async () => {
    serveLibrary(files);
    await refreshLibraryList();
    expect(el('lib-status').textContent).toBe('300 items');
    const drawn = drawnNames();
    expect(drawn[0]).toBe('P0000');
    expect(drawn.length).toBeLessThan(100);
    const rowPx = spacerPx('after') / (300 - drawn.length);
    expect(spacerPx('before')).toBe(0);

    scrollTo(150 * rowPx);
    const later = drawnNames();
    expect(later).toContain('P0150');
    expect(later).not.toContain('P0000');
    expect(spacerPx('before') + later.length * rowPx + spacerPx('after')).toBeCloseTo(300 * rowPx);
    // Every drawn row shows its own file, in list order.
    const first = Number(later[0]!.slice(1));
    expect(later).toEqual(later.map((_, i) => `P${String(first + i).padStart(4, '0')}`));
  });

  it('a click selects the file’s own record; the mark follows the file through scrolling', async () => {
    serveLibrary(files);
    await refreshLibraryList();
    scrollTo(0);
    el('lib-list').querySelectorAll('tr')[3]!.click();
    expect(libraryPage.selectedLibraryEntry).toEqual(files[3]);
    expect(Array.isArray(libraryPage.selectedLibraryEntry?.vps)).toBe(true);
    scrollTo(200 * 22);
    expect(el('lib-list').querySelector('tr.selected')).toBeNull();
    scrollTo(0);
    expect(el('lib-list').querySelector('tr.selected .lib-name')?.textContent).toBe('P0003');
  });

  it('the search runs over every file, also those not drawn, by name, file name or date', async () => {
    serveLibrary([...files, entry('FAR AWAY', 'odd.vps')]);
    await refreshLibraryList();
    scrollTo(100 * 22);
    const search = el<HTMLInputElement>('lib-search');
    const typed = (text: string) => {
      search.value = text;
      applyLibrarySearch();
      return drawnNames();
    };
    expect(typed('far')).toEqual(['FAR AWAY']);
    expect(box().scrollTop).toBe(0);
    expect(typed(' ODD.VPS ')).toEqual(['FAR AWAY']);
    expect(typed('p029')).toEqual(Array.from({ length: 10 }, (_, i) => `P029${i}`));
    expect(typed('nothing like it')).toEqual([]);
    expect(spacerPx('after')).toBe(0);
    expect(typed('').length).toBeGreaterThan(10);
    // A listing keeps the search.
    search.value = 'far';
    await refreshLibraryList();
    expect(drawnNames()).toEqual(['FAR AWAY']);
    expect(el('lib-status').textContent).toBe('301 items');
  });
});

describe('two presses', () => {
  it('Delete… arms, falls back about 4.2 s later, and a second press within 4 s deletes', async () => {
    page.bridge.answers.set('library_delete', async () => null);
    await listAndSelect([entry('LEAD')]);
    const del = el('lib-del');
    await deleteLibraryEntry();
    expect(del.textContent).toBe('Press again to delete');
    await vi.advanceTimersByTimeAsync(4199);
    expect(del.textContent).toBe('Press again to delete');
    await vi.advanceTimersByTimeAsync(1);
    expect(del.textContent).toBe('Delete\u2026');
    expect(page.bridge.commands()).not.toContain('library_delete');

    await deleteLibraryEntry();
    await vi.advanceTimersByTimeAsync(3900);
    editState.loadedLibraryFile = 'LEAD.vps';
    await deleteLibraryEntry();
    expect(page.bridge.calls.find((c) => c.command === 'library_delete')?.args).toEqual({ fileName: 'LEAD.vps' });
    expect(editState.loadedLibraryFile).toBeNull();
  });

  it('selecting another file puts the Delete label back at once', async () => {
    await listAndSelect([entry('LEAD'), entry('PAD')]);
    await deleteLibraryEntry();
    el('lib-list').querySelectorAll('tr')[1]!.click();
    expect(el('lib-del').textContent).toBe('Delete\u2026');
    await deleteLibraryEntry();
    expect(page.bridge.commands()).not.toContain('library_delete');
  });

  it('← Slot arms in the note, writes on the second press, and re-arms after 4 s', async () => {
    connected();
    await listAndSelect([entry('LEAD')]);
    libraryPage.selectedSlot = { slot: 5, exists: true, name: 'OLD', color: 0 };
    libraryPage.slotTransferArmedAt = 0;
    await libraryToSlot();
    expect(el('mgr-note').textContent).toBe('Press again to overwrite slot 5');
    expect(el('mgr-note').classList.contains('armed')).toBe(true);
    await vi.advanceTimersByTimeAsync(4001);
    await libraryToSlot();
    expect(page.bridge.commands()).not.toContain('preset_write');
    await vi.advanceTimersByTimeAsync(1000);
    await libraryToSlot();
    expect(page.bridge.slots[5]).toEqual(entry('LEAD').vps);
    expect(page.bridge.commands().slice(-2)).toEqual(['preset_write', 'preset_meta_read']);
    expect(el('mgr-note').textContent).toBe('Write \u201cLEAD\u201d into slot 5');
  });

  it('← Slot into the slot being edited makes the file’s sound that slot’s clean baseline', async () => {
    connected(sound('EDITED'));
    editState.editingSlot = 5;
    await listAndSelect([entry('LEAD')]);
    libraryPage.selectedSlot = { slot: 5, exists: true, name: 'OLD', color: 0 };
    libraryPage.slotTransferArmedAt = 0;
    await libraryToSlot();
    await vi.advanceTimersByTimeAsync(1000);
    await libraryToSlot();
    expect(page.bridge.slots[5]).toEqual(entry('LEAD').vps);
    expect(editState.baselineImage).toEqual(entry('LEAD').vps);
    expect(isDirty()).toBe(true);
  });
});

const notice = () => (el('page-notice').hidden ? null : el('page-notice-text').textContent);

describe('library actions that fail show why in the notice line', () => {
  it.each([
    [
      '+ Save current',
      'library_save',
      'write failed: No space left on device (os error 28)',
      () => saveToLibrary(),
      'Save to the library failed: write failed: No space left on device (os error 28)',
    ],
    [
      'Overwrite',
      'library_overwrite',
      'write failed: Read-only file system (os error 30)',
      () => overwriteLibraryFile('LEAD.vps'),
      'Overwrite \u201cLEAD.vps\u201d failed: write failed: Read-only file system (os error 30)',
    ],
    [
      'Open folder',
      'library_reveal',
      'xdg-open failed (os error 2)',
      async () => revealLibrary(),
      'Open folder failed: xdg-open failed (os error 2)',
    ],
  ])('%s', async (_what, command, error, act, shownText) => {
    connected();
    page.bridge.answers.set(command, async () => {
      throw error;
    });
    await act();
    await vi.runAllTimersAsync();
    expect(notice()).toBe(shownText);
  });

  it.each([
    [
      'Rename',
      'library_rename',
      'LEAD.vps not found',
      renameLibraryEntry,
      'Rename \u201cLEAD.vps\u201d failed: LEAD.vps not found',
    ],
    [
      'Duplicate',
      'library_save',
      'write failed: Read-only file system (os error 30)',
      duplicateLibraryEntry,
      'Duplicate \u201cLEAD.vps\u201d failed: write failed: Read-only file system (os error 30)',
    ],
    [
      'Delete',
      'library_delete',
      'delete failed: No such file or directory (os error 2)',
      async () => {
        await deleteLibraryEntry();
        await deleteLibraryEntry();
      },
      'Delete \u201cLEAD.vps\u201d failed: delete failed: No such file or directory (os error 2)',
    ],
  ])(
    '%s of a file gone or locked behind the page: said, and the list read again',
    async (_what, command, error, act, shownText) => {
      connected();
      await listAndSelect([entry('LEAD'), entry('PAD')]);
      page.bridge.answers.set(command, async () => {
        throw error;
      });
      serveLibrary([entry('PAD')]);
      await act();
      await vi.runAllTimersAsync();
      expect(notice()).toBe(shownText);
      expect(el('lib-list').querySelectorAll('tr')).toHaveLength(1);
      expect(el('lib-status').textContent).toBe('1 items');
    },
  );

  it('a failure stays while another action succeeds', async () => {
    connected(sound('CURRENT'));
    page.bridge.answers.set('library_save', async () => {
      throw 'write failed: No space left on device (os error 28)';
    });
    await saveToLibrary();
    await overwriteSlot(9);
    await vi.runAllTimersAsync();
    expect(page.bridge.slots[9]).toEqual(sound('CURRENT'));
    expect(notice()).toBe('Save to the library failed: write failed: No space left on device (os error 28)');
  });
});

describe('library writes of the current sound', () => {
  it('Save current names the file by its base name, also from a Windows path, and the sound is clean', async () => {
    connected(sound('CURRENT'));
    editState.pendingName = 'NEW NAME';
    page.bridge.answers.set('library_save', async () => 'C:\\Users\\me\\library\\NEW_NAME.vps');
    serveLibrary([]);
    const path = await saveToLibrary();
    expect(path).toBe('C:\\Users\\me\\library\\NEW_NAME.vps');
    expect(page.bridge.calls.find((c) => c.command === 'library_save')?.args).toMatchObject({ name: 'NEW NAME' });
    expect(editState.loadedLibraryFile).toBe('NEW_NAME.vps');
    expect(presetName(editState.baselineImage!)).toBe('NEW NAME');
  });

  it('refuses in sample mode before any command', async () => {
    connected();
    editState.sampleMode = true;
    expect(await saveToLibrary()).toBeNull();
    await loadLibraryEntry(entry('LEAD'));
    expect(page.bridge.calls).toEqual([]);
  });
});

describe('library load', () => {
  function loadBridge(readBack: 'ok' | 'fails'): void {
    page.bridge.answers.set('edit_buffer_write', async () => {
      page.bridge.pedalBuffer = page.bridge.args<{ vps: number[] }>().vps;
      return null;
    });
    page.bridge.answers.set('edit_buffer_read', async () => {
      if (readBack === 'fails') throw 'timeout';
      return page.bridge.pedalBuffer;
    });
  }

  it('marks the file and the clean baseline after the re-read, and records one undo step', async () => {
    const before = sound('BEFORE');
    connected(before);
    editState.loadedLibraryFile = 'OLD.vps';
    editState.stagedChanges.set(40, 1);
    loadBridge('ok');
    await loadLibraryEntry(entry('LEAD'));
    expect(editState.loadedLibraryFile).toBe('LEAD.vps');
    expect(editState.baselineImage).toEqual(entry('LEAD').vps);
    expect(editState.stagedChanges.size).toBe(0);
    expect(editState.appWroteBuffer).toBe(true);
    const step = undoHistory.undoStack.at(-1);
    expect(step).toMatchObject({ kind: 'buffer', label: 'load', metaBefore: { libFile: 'OLD.vps', base: before } });
  });

  it('takes the answered write for the pedal’s sound when the re-read fails: the file’s sound, clean and marked', async () => {
    connected(sound('BEFORE'));
    editState.loadedLibraryFile = 'OLD.vps';
    loadBridge('fails');
    await loadLibraryEntry(entry('LEAD'));
    expect(editState.editBuffer).toEqual(entry('LEAD').vps);
    expect(editState.loadedLibraryFile).toBe('LEAD.vps');
    expect(editState.baselineImage).toEqual(entry('LEAD').vps);
    expect(logLines()).toContain('LIBRARY LOAD LEAD.vps "LEAD" EDIT_BUFFER_WRITE OK');
  });

  it('a failed write changes nothing on the page but says so in the notice line', async () => {
    connected();
    page.bridge.answers.set('edit_buffer_write', async () => {
      throw 'refused';
    });
    await loadLibraryEntry(entry('LEAD'));
    expect(editState.loadedLibraryFile).toBeNull();
    expect(logLines()[0]).toBe('library load failed: refused');
    expect(notice()).toBe('Load \u201cLEAD.vps\u201d failed: refused');
    expect(undoHistory.undoStack).toEqual([]);
  });
});

describe('rename', () => {
  it.each([
    ['lead#1?', 'LEAD1?'],
    ['Ünïcode ok', 'NCODE OK'],
    ['<b>', 'B'],
  ])('typing %s leaves %s', (typed, shown) => {
    const input = el<HTMLInputElement>('lib-rename-input');
    input.value = typed;
    filterRenameInput();
    expect(input.value).toBe(shown);
  });

  it.each([
    ['a name put in by the selection', 'my lead.2', 'MY LEAD2'],
    ['a blank field', '   ', 'PRESET'],
    ['a name with markup', '<i>x</i>', 'IXI'],
  ])('filters %s as typing does', async (_what, field, written) => {
    page.bridge.answers.set('library_rename', async () => `/lib/${written}.vps`);
    page.bridge.answers.set('library_overwrite', async () => `/lib/${written}.vps`);
    await listAndSelect([entry('LEAD')]);
    connected(sound('LEAD'));
    editState.loadedLibraryFile = 'LEAD.vps';
    el<HTMLInputElement>('lib-rename-input').value = field;
    await renameLibraryEntry();
    const args = page.bridge.calls.find((c) => c.command === 'library_rename')?.args as { name: string; vps: number[] };
    expect(args.name).toBe(written);
    expect(presetName(args.vps)).toBe(written);
    expect(editState.loadedLibraryFile).toBe(`${written}.vps`);
    // The file the editor holds keeps its new name through the next Overwrite, and the rename alone leaves it clean.
    expect(isDirty()).toBe(false);
    await overwriteLibraryFile(`${written}.vps`);
    const over = page.bridge.calls.find((c) => c.command === 'library_overwrite')?.args as { vps: number[] };
    expect(presetName(over.vps)).toBe(written);
  });
});
