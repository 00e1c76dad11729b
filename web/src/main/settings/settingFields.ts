// One UTIL or quick field per settings descriptor: a drop-down list, a check
// box, a slider with its value text, a CC selector or the colour strip. A
// field shows the staged value of its id and hands each change to staging.
import { translate } from '../../i18n';
import { createColorStrip } from './colorStrip';
import { editState } from '../preset/editState';
import { CC_INDEX_MAX, ccFromIndex, ccIndexLabel } from '../preset/midiCc';
import { ccTargetMax, ccTargetText } from './ccTargets';
import { stageSetting } from './settingsStaging';
import { settingsState, stagedValue, type SettingField } from './settingsState';
import type { SettingDef } from '../preset/settingsTables';

function element<K extends keyof HTMLElementTagNameMap>(tag: K, className?: string): HTMLElementTagNameMap[K] {
  const el = document.createElement(tag);
  if (className) el.className = className;
  return el;
}

function option(value: number, text: string): HTMLOptionElement {
  const opt = element('option');
  opt.value = String(value);
  opt.textContent = text;
  return opt;
}

/** Selects a value; one outside the list gets an option of its own, kept for good. */
function selectValue(select: HTMLSelectElement, value: number, unknownText: (v: number) => string): void {
  const text = String(value);
  if (![...select.options].some((o) => o.value === text)) select.append(option(value, unknownText(value)));
  select.value = text;
}

function isStaged(...ids: number[]): boolean {
  return ids.some((id) => editState.stagedChanges.has(id));
}

function listField(def: SettingDef, root: HTMLElement, texts: readonly string[], unknownText: (v: number) => string): () => void {
  const select = element('select');
  texts.forEach((text, i) => select.append(option(i, text)));
  select.addEventListener('change', () => stageSetting(def, Number(select.value)));
  root.append(select);
  return () => selectValue(select, stagedValue(def.id), unknownText);
}

function boolField(def: SettingDef, root: HTMLElement): () => void {
  const box = element('input');
  box.type = 'checkbox';
  box.addEventListener('change', () => stageSetting(def, box.checked ? 1 : 0));
  root.append(box);
  return () => {
    box.checked = stagedValue(def.id) !== 0;
  };
}

/** The controller an assignment's selector names; 0 for none or one past the list. */
function assignedCc(ccFieldId: number): number {
  const index = stagedValue(ccFieldId);
  return index >= 1 && index <= CC_INDEX_MAX ? ccFromIndex(index) : 0;
}

function rangeField(def: SettingDef, root: HTMLElement): () => void {
  const wrap = element('div', 'slider-wrap');
  const slider = element('input');
  slider.type = 'range';
  slider.min = String(def.min ?? 0);
  slider.max = String(def.max ?? 127);
  slider.step = '1';
  wrap.append(slider);
  const valueText = element('div', 'cell-value');
  slider.addEventListener('input', () => stageSetting(def, Number(slider.value)));
  root.append(wrap, valueText);
  return () => {
    const v = stagedValue(def.id);
    if (def.assignId !== undefined) {
      const cc = assignedCc(def.assignId);
      slider.max = String(cc === 0 ? 127 : ccTargetMax(cc));
      slider.disabled = cc === 0;
      root.classList.toggle('sfield-off', cc === 0);
      valueText.textContent = cc === 0 ? String(v) : ccTargetText(cc, v);
    } else {
      valueText.textContent = def.fmt ? def.fmt(v) : String(v);
    }
    // After the maximum, so the value is not clamped to an old one.
    slider.value = String(v);
  };
}

/** Builds the field of a descriptor and registers it; returns its root. */
export function createSettingField(def: SettingDef): HTMLElement {
  const root = element('div', 'sfield');
  root.dataset.id = String(def.id);
  root.dataset.kind = def.kind;
  if (def.titleKey) root.title = translate(def.titleKey);
  const label = element('span', 'cell-label');
  label.textContent = def.label;
  root.append(label);

  let show: () => void;
  const ids = def.kind === 'color' ? [def.id, def.id + 1] : [def.id];
  switch (def.kind) {
    case 'bool':
      show = boolField(def, root);
      break;
    case 'enum':
      show = listField(def, root, def.enums ?? [], (v) => `${v}?`);
      break;
    case 'cc':
      show = listField(
        def,
        root,
        Array.from({ length: CC_INDEX_MAX + 1 }, (_, i) => ccIndexLabel(i)),
        ccIndexLabel,
      );
      break;
    case 'color': {
      const strip = createColorStrip(def.id);
      if (def.titleKey) strip.canvas.title = translate(def.titleKey);
      root.append(strip.canvas);
      show = strip.update;
      break;
    }
    default:
      show = rangeField(def, root);
  }
  const update = (): void => {
    show();
    root.classList.toggle('staged', isStaged(...ids));
  };
  const field: SettingField = { def, root, update };
  for (const id of ids) settingsState.settingFields.set(id, field);
  if (def.kind === 'color') update();
  return root;
}
