// Saving the current sound into the library folder: as a new file, or over
// the file it came from.
import { invoke } from '../bridge';
import { emit } from '../events';
import { logEvent } from '../eventLog';
import { clearNotice, failureText, showNotice } from '../notice';
import { currentImage, editState, setBaseline } from '../preset/editState';
import { untrustedRefusal } from '../editor/presetResync';
import { presetName } from '../preset/presetImage';

const NO_SAVE_IN_SAMPLE_MODE = '本体サンプル編集中は保存できません(終了すると元の音に戻ります)';

/** The last part of a path, whichever separator it uses. */
export function baseName(path: string): string {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return path.slice(cut + 1);
}

/** Saves the current sound as a new library file; the file's path, or null when nothing was saved. */
export async function saveToLibrary(): Promise<string | null> {
  if (editState.sampleMode) {
    logEvent(NO_SAVE_IN_SAMPLE_MODE);
    return null;
  }
  const unread = untrustedRefusal();
  if (unread) {
    logEvent(`library save refused: ${unread}`);
    showNotice('library-save', failureText('Save to the library', unread));
    return null;
  }
  const image = currentImage();
  if (!image) return null;
  const name = presetName(image) || 'preset';
  let path: string;
  try {
    path = await invoke<string>('library_save', { vps: image, name });
  } catch (error) {
    logEvent(`library save failed: ${String(error)}`);
    showNotice('library-save', failureText('Save to the library', error));
    return null;
  }
  clearNotice('library-save');
  logEvent(`LIBRARY SAVE "${name}" \u2192 ${path}`);
  editState.loadedLibraryFile = baseName(path);
  setBaseline(image);
  void emit('editChanged', { wholeSound: false });
  await emit('libraryChanged');
  return path;
}

/** Saves the current sound over the library file it came from; resolves whether it was written. */
export async function overwriteLibraryFile(fileName: string): Promise<boolean> {
  if (editState.sampleMode) {
    logEvent(NO_SAVE_IN_SAMPLE_MODE);
    return false;
  }
  const unread = untrustedRefusal();
  if (unread) {
    logEvent(`library overwrite refused: ${unread}`);
    showNotice('library-overwrite', failureText(`Overwrite \u201c${fileName}\u201d`, unread));
    return false;
  }
  const image = currentImage();
  if (!image) return false;
  let path: string;
  try {
    path = await invoke<string>('library_overwrite', { fileName, vps: image });
  } catch (error) {
    logEvent(`library overwrite failed: ${String(error)}`);
    showNotice('library-overwrite', failureText(`Overwrite \u201c${fileName}\u201d`, error));
    return false;
  }
  clearNotice('library-overwrite');
  setBaseline(image);
  logEvent(`LIBRARY OVERWRITE ${fileName} "${presetName(image)}" \u2192 ${path}`);
  void emit('editChanged', { wholeSound: false });
  await emit('libraryChanged');
  return true;
}
