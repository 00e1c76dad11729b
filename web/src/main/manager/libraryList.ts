// LIBRARY: the local preset files, their actions, and the two library writes
// the header and Save As use.
import { translate } from '../../i18n';
import { invoke } from '../bridge';
import { byId, onClick } from '../dom';
import { editState, setBaseline } from '../preset/editState';
import { baseName, saveToLibrary } from '../history/librarySave';
import { enqueueImageWrite, replacingBuffer, reportWrite } from '../editor/imageWriteQueue';
import { cleanTypedName, presetName, withPresetName } from '../preset/presetImage';
import { recordBufferEdit } from '../history/undoHistory';
import { logEvent } from '../eventLog';
import { clearNotice, failureText, showNotice } from '../notice';
import { emit, on } from '../events';
import { joinStartup } from '../startup';
import { DISARM_CHECK_MS, isArmed, libraryPage, now, type LibraryEntry } from './libraryState';
import { DELETE_LABEL, updateTransferButtons } from './libraryButtons';
import { bindLibraryView, libraryEntry, listedFile, showLibraryFiles, type ListedFile } from './libraryView';

const NO_LOAD_IN_SAMPLE_MODE = '本体サンプル編集中は Load できません(終了してからやり直してください)';

export { entryName } from './libraryView';

function selectListedFile(file: ListedFile): void {
  libraryPage.selectedLibraryEntry = libraryEntry(file);
  libraryPage.slotTransferArmedAt = 0;
  updateTransferButtons();
}

function openListedFile(file: ListedFile): void {
  if (editState.editBuffer) void loadLibraryEntry(libraryEntry(file));
}

export async function refreshLibraryList(): Promise<void> {
  const list = byId('lib-list');
  const status = byId('lib-status');
  if (!list || !status) return;
  let entries: LibraryEntry[];
  try {
    entries = await invoke<LibraryEntry[]>('library_list');
  } catch (error) {
    status.textContent = 'list failed';
    logEvent(`library_list failed: ${String(error)}`);
    return;
  }
  bindLibraryView({ select: selectListedFile, open: openListedFile });
  libraryPage.selectedLibraryEntry = null;
  updateTransferButtons();
  showLibraryFiles(entries.map(listedFile));
  status.textContent = translate('lib.items', { n: entries.length });
}

/** Typing keeps only the pedal's name characters, in upper case. */
export function filterRenameInput(): void {
  const input = byId<HTMLInputElement>('lib-rename-input');
  if (!input) return;
  const cleaned = cleanTypedName(input.value);
  if (cleaned !== input.value) input.value = cleaned;
}

const ENTRY_NOTICE = 'library-entry';

/**
 * A failed action on a listed file: said on the notice line, and the list read again,
 * since the file may have gone or changed behind the page's back.
 */
async function reportEntryFailure(verb: string, action: string, error: unknown): Promise<void> {
  logEvent(`library ${verb} failed: ${String(error)}`);
  showNotice(ENTRY_NOTICE, failureText(action, error));
  await refreshLibraryList();
}

export async function renameLibraryEntry(): Promise<void> {
  const entry = libraryPage.selectedLibraryEntry;
  const input = byId<HTMLInputElement>('lib-rename-input');
  if (!entry || !input) return;
  // Filtered here too: a name put in by selection, or pasted past the input
  // filter, must not write characters the pedal cannot show.
  const name = cleanTypedName(input.value).trim() || 'PRESET';
  const image = withPresetName(entry.vps, name);
  let path: string;
  try {
    path = await invoke<string>('library_rename', { fileName: entry.file_name, vps: image, name });
  } catch (error) {
    await reportEntryFailure('rename', `Rename \u201c${entry.file_name}\u201d`, error);
    return;
  }
  clearNotice(ENTRY_NOTICE);
  logEvent(`LIBRARY RENAME ${entry.file_name} \u2192 "${name}" ${path}`);
  if (editState.loadedLibraryFile === entry.file_name) {
    // The editor holds that file: the name it now holds is the sound's name, so
    // the next Overwrite of the file keeps it (and a rename alone leaves the sound clean).
    editState.loadedLibraryFile = baseName(path);
    editState.pendingName = name;
    if (editState.baselineImage) editState.baselineImage = withPresetName(editState.baselineImage, name);
    void emit('editChanged', { wholeSound: false });
  }
  await refreshLibraryList();
}

export async function duplicateLibraryEntry(): Promise<void> {
  const entry = libraryPage.selectedLibraryEntry;
  if (!entry) return;
  try {
    const path = await invoke<string>('library_save', { vps: entry.vps, name: presetName(entry.vps) || 'preset' });
    logEvent(`LIBRARY DUPLICATE ${entry.file_name} \u2192 ${path}`);
  } catch (error) {
    await reportEntryFailure('duplicate', `Duplicate \u201c${entry.file_name}\u201d`, error);
    return;
  }
  clearNotice(ENTRY_NOTICE);
  await refreshLibraryList();
}

export async function deleteLibraryEntry(): Promise<void> {
  const entry = libraryPage.selectedLibraryEntry;
  const button = byId<HTMLButtonElement>('lib-del');
  if (!entry || !button) return;
  if (!isArmed(libraryPage.libDeleteArmedAt)) {
    const armedAt = now();
    libraryPage.libDeleteArmedAt = armedAt;
    button.textContent = translate('confirm.delete');
    setTimeout(() => {
      if (!isArmed(libraryPage.libDeleteArmedAt)) button.textContent = DELETE_LABEL;
    }, DISARM_CHECK_MS);
    return;
  }
  libraryPage.libDeleteArmedAt = 0;
  try {
    await invoke('library_delete', { fileName: entry.file_name });
  } catch (error) {
    await reportEntryFailure('delete', `Delete \u201c${entry.file_name}\u201d`, error);
    return;
  }
  clearNotice(ENTRY_NOTICE);
  logEvent(`LIBRARY DELETE ${entry.file_name}`);
  if (editState.loadedLibraryFile === entry.file_name) {
    editState.loadedLibraryFile = null;
    void emit('editChanged', { wholeSound: false });
  }
  await refreshLibraryList();
}

/**
 * Writes a library file into the edit buffer. Once the pedal answered the
 * write it holds the file's sound: the file counts as loaded and its sound as
 * clean, whether or not the read-back after it succeeds.
 */
export async function loadLibraryEntry(entry: LibraryEntry): Promise<void> {
  if (editState.sampleMode) {
    logEvent(NO_LOAD_IN_SAMPLE_MODE);
    return;
  }
  if (!editState.editBuffer) return;
  const replace = replacingBuffer(() => entry.vps);
  const outcome = await enqueueImageWrite({
    image: replace.image,
    reason: 'library load',
    afterWrite: (written) => {
      editState.stagedChanges.clear();
      editState.appWroteBuffer = true;
      editState.pendingName = null;
      editState.loadedLibraryFile = entry.file_name;
      setBaseline(written);
      logEvent(`LIBRARY LOAD ${entry.file_name} "${presetName(entry.vps)}" EDIT_BUFFER_WRITE OK`);
    },
  });
  const action = `Load \u201c${entry.file_name}\u201d`;
  reportWrite(outcome, { notice: 'library-load', action, logHead: (ended) => `library load ${ended}` });
  if (outcome.kind === 'skipped' && outcome.why === 'sample-mode') logEvent(NO_LOAD_IN_SAMPLE_MODE);
  if (outcome.kind !== 'written') return;
  // A read-back that shows other bytes (the pedal keeps a byte in its range, say) is the sound now loaded.
  if (outcome.readBack && editState.editBuffer) setBaseline(editState.editBuffer);
  void emit('editChanged', { wholeSound: false });
  const replaced = replace.replaced();
  if (replaced) recordBufferEdit('load', replaced.before, outcome.image, replaced.meta);
}

function loadSelected(): void {
  const entry = libraryPage.selectedLibraryEntry;
  if (entry && editState.editBuffer) void loadLibraryEntry(entry);
}

export function revealLibrary(): void {
  invoke('library_reveal')
    .then(() => clearNotice('reveal'))
    .catch((error: unknown) => {
      logEvent(`library_reveal failed: ${String(error)}`);
      showNotice('reveal', failureText('Open folder', error));
    });
}

export function bindEntryActions(): void {
  const input = byId<HTMLInputElement>('lib-rename-input');
  input?.addEventListener('input', filterRenameInput);
  input?.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') void renameLibraryEntry();
  });
  onClick('lib-rename', () => void renameLibraryEntry());
  onClick('lib-dup', () => void duplicateLibraryEntry());
  onClick('lib-del', () => void deleteLibraryEntry());
}

on('libraryChanged', refreshLibraryList);

joinStartup({ name: 'library-load', phase: 'wire', place: 40, run: () => onClick('lib-load', loadSelected) });
joinStartup({
  name: 'library-buttons',
  phase: 'wire',
  place: 60,
  run: () => {
    onClick('lib-save', () => void saveToLibrary());
    onClick('lib-refresh', () => void refreshLibraryList());
    onClick('lib-reveal', revealLibrary);
  },
});
joinStartup({ name: 'library-list', phase: 'wire', place: 70, run: () => void refreshLibraryList() });
