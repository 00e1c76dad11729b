// The header's preset fields drawn from the edit-buffer state, and its flash.
// The header keeps no state of its own.
import { translate } from '../../i18n';
import { rgb565ToRgb } from '../../mirror/oledColor';
import { rgb565ToCss } from '../colors';
import { byId } from '../dom';
import { pageHooks, provideHook } from '../hooks';
import { editState, isDirty } from './editState';
import { presetColor, presetName } from './presetImage';

interface HeaderElements {
  chip: HTMLElement;
  slot: HTMLElement;
  name: HTMLInputElement;
  setDefault: HTMLButtonElement;
  dirty: HTMLElement;
  save: HTMLButtonElement;
  saveAs: HTMLButtonElement;
}

function headerElements(): HeaderElements | null {
  const chip = byId('hdr-chip');
  const slot = byId('hdr-slot');
  const name = byId<HTMLInputElement>('hdr-name');
  const setDefault = byId<HTMLButtonElement>('hdr-setdef');
  const dirty = byId('hdr-dirty');
  const save = byId<HTMLButtonElement>('hdr-save');
  const saveAs = byId<HTMLButtonElement>('hdr-saveas');
  if (!chip || !slot || !name || !setDefault || !dirty || !save || !saveAs) return null;
  return { chip, slot, name, setDefault, dirty, save, saveAs };
}

/** A slot number as the header, the bank grid and the picker show it: three digits. */
export function slotLabel(slot: number): string {
  return String(slot).padStart(3, '0');
}

/** The name the field shows: the one being typed, else the buffer's own. */
export function shownName(): string {
  const { editBuffer, pendingName } = editState;
  if (pendingName !== null) return pendingName;
  return editBuffer ? presetName(editBuffer) : '';
}

export function renderHeader(): void {
  const el = headerElements();
  if (!el) return;
  pageHooks.renderStorageModeButtons?.();
  const { editBuffer, loadedLibraryFile, editingSlot, sampleMode } = editState;

  if (!editBuffer) {
    el.name.value = '';
    el.name.disabled = true;
    el.chip.style.backgroundColor = 'transparent';
    el.slot.textContent = '\u2014';
    el.slot.classList.remove('lib');
    el.slot.title = translate('hdr.slot.title');
    el.dirty.hidden = true;
    el.save.disabled = true;
    el.saveAs.disabled = true;
    el.setDefault.disabled = true;
    pageHooks.refreshSlotBadges?.();
    return;
  }

  el.name.disabled = false;
  const name = shownName();
  // Only a real change is written, so the caret of someone typing stays put.
  if (el.name.value !== name) el.name.value = name;
  el.chip.style.backgroundColor = rgb565ToCss(presetColor(editBuffer));
  pageHooks.renderSwitchLeds?.();

  if (loadedLibraryFile !== null) {
    el.slot.textContent = 'LIB';
    el.slot.title = translate('hdr.slot.lib.title', { file: loadedLibraryFile });
  } else {
    el.slot.textContent = editingSlot !== null ? slotLabel(editingSlot) : '\u2014';
    el.slot.title = translate('hdr.slot.title');
  }
  el.slot.classList.toggle('lib', loadedLibraryFile !== null);

  const dirty = isDirty();
  el.dirty.hidden = !dirty;
  el.save.disabled = (editingSlot === null && loadedLibraryFile === null) || sampleMode || !dirty;
  el.save.title =
    loadedLibraryFile !== null
      ? translate('hdr.overwrite.lib.title', { file: loadedLibraryFile })
      : translate('hdr.overwrite.title');
  el.saveAs.disabled = sampleMode;
  el.setDefault.disabled = sampleMode;
  pageHooks.refreshSlotBadges?.();
}

/** Restarts the header's flash in the buffer's preset colour. */
export function flashHeader(): void {
  const header = byId('app-header');
  if (!header) return;
  const buffer = editState.editBuffer;
  if (buffer) {
    const [r, g, b] = rgb565ToRgb(presetColor(buffer));
    header.style.setProperty('--flash-color', `rgb(${r},${g},${b})`);
    header.style.setProperty('--flash-glow', `rgba(${r},${g},${b},0.6)`);
  }
  header.classList.remove('flash');
  void header.offsetWidth;
  header.classList.add('flash');
}

provideHook('renderHeader', renderHeader);
provideHook('flashHeader', flashHeader);
