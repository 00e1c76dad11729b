// The header's preset fields drawn from the edit-buffer state, and its flash.
// The header keeps no state of its own.
import { translate } from '../../i18n';
import { rgb565ToRgb } from '../oledColor';
import { rgb565ToCss } from '../colors';
import { byId } from '../dom';
import { on } from '../events';
import { editState, isDirty } from '../preset/editState';
import { soundTrusted } from '../preset/soundModel';
import { presetColor, presetName } from '../preset/presetImage';
import { slotLabel } from '../preset/slotMeta';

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

/** The name the field shows: the one being typed, else the buffer's own. */
export function shownName(): string {
  const { editBuffer, pendingName } = editState;
  if (pendingName !== null) return pendingName;
  return editBuffer ? presetName(editBuffer) : '';
}

// Writes only what changed: the header is redrawn on every knob step, and an
// unchanged element should cost no style work.
function setText(el: HTMLElement, text: string): void {
  if (el.textContent !== text) el.textContent = text;
}
function setTitle(el: HTMLElement, title: string): void {
  if (el.title !== title) el.title = title;
}
function setDisabled(el: HTMLInputElement | HTMLButtonElement, disabled: boolean): void {
  if (el.disabled !== disabled) el.disabled = disabled;
}
function setHidden(el: HTMLElement, hidden: boolean): void {
  if (el.hidden !== hidden) el.hidden = hidden;
}
// The style reads a colour back in its own spelling, so the last one set is kept here.
const chipColors = new WeakMap<HTMLElement, string>();
function setChip(el: HTMLElement, color: string): void {
  if (chipColors.get(el) === color) return;
  chipColors.set(el, color);
  el.style.backgroundColor = color;
}

export function renderHeader(): void {
  const el = headerElements();
  if (!el) return;
  const { editBuffer, loadedLibraryFile, editingSlot, sampleMode } = editState;
  const untrusted = !soundTrusted();

  if (!editBuffer) {
    if (el.name.value !== '') el.name.value = '';
    setDisabled(el.name, true);
    setChip(el.chip, 'transparent');
    setText(el.slot, '\u2014');
    el.slot.classList.remove('lib');
    setTitle(el.slot, translate('hdr.slot.title'));
    setHidden(el.dirty, true);
    setDisabled(el.save, true);
    setDisabled(el.saveAs, true);
    setDisabled(el.setDefault, true);
    return;
  }

  setDisabled(el.name, false);
  const name = shownName();
  // Only a real change is written, so the caret of someone typing stays put.
  if (el.name.value !== name) el.name.value = name;
  setChip(el.chip, rgb565ToCss(presetColor(editBuffer)));

  if (loadedLibraryFile !== null) {
    setText(el.slot, 'LIB');
    setTitle(el.slot, translate('hdr.slot.lib.title', { file: loadedLibraryFile }));
  } else {
    setText(el.slot, editingSlot !== null ? slotLabel(editingSlot) : '\u2014');
    setTitle(el.slot, translate('hdr.slot.title'));
  }
  el.slot.classList.toggle('lib', loadedLibraryFile !== null);

  const dirty = isDirty();
  setHidden(el.dirty, !dirty);
  // Nothing is saved from a copy the page cannot vouch for (a re-read failed, a write went unconfirmed).
  setDisabled(el.save, (editingSlot === null && loadedLibraryFile === null) || sampleMode || untrusted || !dirty);
  setTitle(
    el.save,
    loadedLibraryFile !== null
      ? translate('hdr.overwrite.lib.title', { file: loadedLibraryFile })
      : translate('hdr.overwrite.title'),
  );
  setDisabled(el.saveAs, sampleMode || untrusted);
  setDisabled(el.setDefault, sampleMode);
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

on('editChanged', renderHeader);
