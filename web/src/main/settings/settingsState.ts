// The UTIL band's and the quick panel's state: the built fields, the quick
// changes waiting for their write, and the armed MIDI Learn.
import { editState } from '../preset/editState';
import { GLOBAL_PARAM_BASE } from '../preset/presetImage';
import type { SettingDef } from '../preset/settingsTables';

/** A built settings field; update() shows the staged value of its id. */
export interface SettingField {
  readonly def: SettingDef;
  readonly root: HTMLElement;
  readonly update: () => void;
}

export interface LearnTarget {
  fieldId: number;
  btn: HTMLElement;
}

export interface SettingsState {
  /** id → field; the colour field is registered under both its bytes. */
  settingFields: Map<number, SettingField>;
  /** Quick-field values not yet written, newest value per id. */
  quickPending: Map<number, number>;
  quickTimer: ReturnType<typeof setTimeout> | null;
  quickWriting: boolean;
  learnTarget: LearnTarget | null;
  /**
   * Counts the ends of connections, so a write queued in one connection
   * never lands in the sound of the next.
   */
  session: number;
}

export const settingsState: SettingsState = {
  settingFields: new Map(),
  quickPending: new Map(),
  quickTimer: null,
  quickWriting: false,
  learnTarget: null,
  session: 0,
};

/** Quiet time after the last quick change before it is written. */
export const QUICK_DEBOUNCE_MS = 250;
/** Delay of the next quick write when changes arrived during one. */
export const QUICK_RETRY_MS = 100;

/** What a field shows: the staged value, else the pedal's, else 0. */
export function stagedValue(id: number): number {
  const staged = editState.stagedChanges.get(id);
  if (staged !== undefined) return staged;
  if (id >= GLOBAL_PARAM_BASE) return editState.globalSettings?.get(id) ?? 0;
  return editState.editBuffer?.[id] ?? 0;
}
