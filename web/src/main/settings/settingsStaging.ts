// What the user changes in the UTIL band is staged here and reaches the pedal
// only with Apply: global settings as parameters, image bytes as one whole
// image on the one image-write road.
import { byId } from '../dom';
import { logEvent } from '../eventLog';
import { on } from '../events';
import { translate } from '../../i18n';
import { joinStartup } from '../startup';
import { editState } from '../preset/editState';
import { enqueueImageWrite, reportWrite, type WriteRoad } from '../editor/imageWriteQueue';
import { setParams } from '../editor/liveLink';
import { untrustedRefusal } from '../editor/presetResync';
import { failureText, showNotice } from '../notice';
import { CC_INDEX_MAX, ccFromIndex } from '../preset/midiCc';
import { ccTargetMax } from './ccTargets';
import { GLOBAL_PARAM_BASE } from '../preset/presetImage';
import { dropQuickPending, queueQuick } from './quickWrite';
import { settingsState } from './settingsState';
import type { SettingDef } from '../preset/settingsTables';
import type { ParamValue } from '../records';
import { recordBufferEdit } from '../history/undoHistory';

const SAMPLE_MODE_APPLY = '本体サンプル編集中は Apply できません(終了すると元の音に戻ります)';

/** Stages an image byte, or drops its entry when it equals the pedal's value. */
function stageByte(id: number, value: number): void {
  const buffer = editState.editBuffer;
  if (buffer && (buffer[id] ?? 0) === value) editState.stagedChanges.delete(id);
  else editState.stagedChanges.set(id, value);
}

/** Called by every UTIL and quick field on change. */
export function stageSetting(def: SettingDef, value: number): void {
  if (def.global) {
    const globals = editState.globalSettings;
    if (!globals) return;
    if ((globals.get(def.id) ?? 0) === value) editState.stagedChanges.delete(def.id);
    else editState.stagedChanges.set(def.id, value);
    refreshSettingField(def.id);
    updateStagedNote();
    return;
  }
  if (def.quick) {
    queueQuick([[def.id, value]]);
    return;
  }
  stageByte(def.id, value);
  if (def.kind === 'cc') {
    // A new controller brings the whole range of the parameter it moves.
    const cc = value >= 1 && value <= CC_INDEX_MAX ? ccFromIndex(value) : 0;
    for (const field of new Set(settingsState.settingFields.values())) {
      if (field.def.assignId !== def.id) continue;
      const target = field.def.label.endsWith('MAX') ? (cc === 0 ? 127 : ccTargetMax(cc)) : 0;
      stageByte(field.def.id, target);
      refreshSettingField(field.def.id);
    }
  }
  refreshSettingField(def.id);
  updateStagedNote();
}

function updateStagedNote(): void {
  const note = byId('settings-staged-note');
  const apply = byId<HTMLButtonElement>('settings-apply');
  const discard = byId<HTMLButtonElement>('settings-discard');
  if (!note || !apply || !discard) return;
  const n = editState.stagedChanges.size;
  note.textContent = n > 0 ? translate('edit.staged', { n }) : '';
  apply.disabled = n === 0 || editState.editBuffer === null;
  discard.disabled = n === 0;
}

/** Redraws the field of an id and the MIN and MAX fields that follow it. */
export function refreshSettingField(id: number): void {
  const fields = settingsState.settingFields;
  fields.get(id)?.update();
  for (const field of new Set(fields.values())) {
    if (field.def.assignId === id) field.update();
  }
}

export function refreshSettingFields(): void {
  for (const field of new Set(settingsState.settingFields.values())) field.update();
  updateStagedNote();
}

export function settingFieldRoot(id: number): HTMLElement | null {
  return settingsState.settingFields.get(id)?.root ?? null;
}

function restartFlash(root: HTMLElement): void {
  root.classList.remove('flash');
  void root.offsetWidth;
  root.classList.add('flash');
}

/** The pedal reported new values: their fields show them, and flash. */
export function showReportedValues(entries: readonly ParamValue[]): void {
  for (const { id } of entries) {
    const field = settingFieldRoot(id);
    if (!field) continue;
    refreshSettingField(id);
    restartFlash(field);
  }
}

/** The GLOBAL card is shown exactly while the pedal's global settings are known. */
export function updateGlobalCard(): void {
  const card = byId('global-card');
  if (card) card.hidden = editState.globalSettings === null;
}

/** Removes the staged entries that still hold what was written. */
function clearWritten(written: ReadonlyArray<readonly [number, number]>): void {
  for (const [id, value] of written) {
    if (editState.stagedChanges.get(id) === value) editState.stagedChanges.delete(id);
  }
}

async function applyGlobals(entries: Array<[number, number]>, session: number): Promise<void> {
  try {
    await setParams(entries.map(([id, value]) => ({ id, value })));
  } catch (error) {
    logEvent(`settings apply (global) failed: ${String(error)}`);
    showNotice('settings-apply', failureText('Apply', error, true));
    return;
  }
  if (session !== settingsState.session) return;
  for (const [id, value] of entries) editState.globalSettings?.set(id, value);
  clearWritten(entries);
  for (const [id] of entries) refreshSettingField(id);
  logEvent(`SETTINGS APPLY(GLOBAL) ${entries.length} 件 → PARAM_SET OK(即 NOR 永続化)`);
}

const APPLY_ROAD: WriteRoad = { notice: 'settings-apply', action: 'Apply', logHead: (ended) => `settings apply ${ended}` };

async function applyBytes(session: number): Promise<void> {
  let snapshot: Array<[number, number]> = [];
  let old: number[] = [];
  const outcome = await enqueueImageWrite({
    // Built when its turn comes, so it carries what the writes before it
    // left in the buffer; the entries are those still staged then.
    image: () => {
      const buffer = editState.editBuffer;
      if (!buffer || session !== settingsState.session) return null;
      snapshot = [...editState.stagedChanges].filter(([id]) => id < GLOBAL_PARAM_BASE);
      if (snapshot.length === 0) return null;
      old = buffer.slice();
      const image = buffer.slice();
      for (const [id, value] of snapshot) image[id] = value;
      return image;
    },
    reason: 'settings apply',
    afterWrite: (written) => {
      clearWritten(snapshot);
      logEvent(`SETTINGS APPLY ${snapshot.length} 件 → EDIT_BUFFER_WRITE OK(本体: 操作ページ IDLE・編集あり ON)`);
      recordBufferEdit('apply', old, written);
    },
  });
  reportWrite(outcome, APPLY_ROAD);
  if (outcome.kind === 'skipped' && outcome.why === 'sample-mode') logEvent(SAMPLE_MODE_APPLY);
}

/** Apply: sends what is staged; entries changed meanwhile stay staged. */
export async function applyStaged(): Promise<void> {
  if (editState.sampleMode) {
    logEvent(SAMPLE_MODE_APPLY);
    return;
  }
  if (!editState.editBuffer || editState.stagedChanges.size === 0) return;
  // Global settings are no part of the sound, but Apply sends both or neither.
  const refusal = untrustedRefusal();
  if (refusal) {
    reportWrite({ kind: 'refused', reason: refusal }, APPLY_ROAD);
    return;
  }
  const session = settingsState.session;
  const globals = [...editState.stagedChanges].filter(([id]) => id >= GLOBAL_PARAM_BASE);
  const hasBytes = [...editState.stagedChanges.keys()].some((id) => id < GLOBAL_PARAM_BASE);
  if (globals.length > 0) await applyGlobals(globals, session);
  if (hasBytes) await applyBytes(session);
  updateStagedNote();
}

export function discardStaged(): void {
  editState.stagedChanges.clear();
  refreshSettingFields();
}

/** The connection ended: nothing staged or waiting may reach the next sound. */
export function endSettingsSession(): void {
  settingsState.session++;
  editState.stagedChanges.clear();
  dropQuickPending();
  updateStagedNote();
}

function bindStagingButtons(): void {
  byId('settings-apply')?.addEventListener('click', () => void applyStaged());
  byId('settings-discard')?.addEventListener('click', discardStaged);
}

on('editChanged', ({ wholeSound }) => {
  if (wholeSound) refreshSettingFields();
});
on('paramsReported', showReportedValues);
on('settingsRead', () => {
  updateGlobalCard();
  for (const id of editState.globalSettings?.keys() ?? []) refreshSettingField(id);
});
on('connectionEnded', () => {
  endSettingsSession();
  updateGlobalCard();
});
joinStartup({ name: 'settings-staging', phase: 'wire', place: 10, run: bindStagingButtons });
