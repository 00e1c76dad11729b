// MIDI Learn: an armed CC field takes the controller of the next parameter
// that moves, on the pedal or on screen.
import { translate } from '../../i18n';
import { byId } from '../dom';
import { on } from '../events';
import { editState } from '../preset/editState';
import { joinStartup } from '../startup';
import { CC_TO_INDEX, PARAM_TO_CC } from '../preset/midiCc';
import { settingsState } from './settingsState';
import { knobWidgets } from '../editor/widgetRegistry';

function setLearnStatus(text: string, warn = false): void {
  const status = byId('assign-learn-status');
  if (!status) return;
  status.textContent = text;
  status.classList.toggle('warn', warn);
}

export function cancelLearn(): void {
  settingsState.learnTarget?.btn.classList.remove('learning');
  settingsState.learnTarget = null;
  setLearnStatus('');
}

/** A Learn button's click; a second press of the armed one disarms it. */
export function armLearn(fieldId: number, btn: HTMLElement): void {
  if (settingsState.learnTarget?.fieldId === fieldId) {
    cancelLearn();
    return;
  }
  cancelLearn();
  settingsState.learnTarget = { fieldId, btn };
  btn.classList.add('learning');
  setLearnStatus(translate('learn.armed'));
}

export function isLearnArmed(): boolean {
  return settingsState.learnTarget !== null;
}

/** A parameter moved: the armed field takes its CC, or says it has none. */
export function learnFromParam(paramId: number): void {
  const target = settingsState.learnTarget;
  if (!target) return;
  const label = knobWidgets.get(paramId)?.def.label ?? settingsState.settingFields.get(paramId)?.def.label ?? `#${paramId}`;
  const cc = PARAM_TO_CC.get(paramId);
  const index = cc === undefined ? undefined : CC_TO_INDEX.get(cc);
  if (index === undefined) {
    setLearnStatus(translate('learn.no_cc', { label }), true);
    return;
  }
  const select = settingsState.settingFields.get(target.fieldId)?.root.querySelector('select');
  if (select) {
    select.value = String(index);
    // The field's own change handler stages the CC with its MIN and MAX.
    select.dispatchEvent(new Event('change', { bubbles: true }));
  }
  target.btn.classList.remove('learning');
  settingsState.learnTarget = null;
  setLearnStatus(translate('learn.done', { label }));
}

/** Runs before a knob's own handler, so its move completes the Learn and still goes on as usual. */
export function listenForKnobMoves(): void {
  byId('editor')?.addEventListener(
    'input',
    (e) => {
      if (!settingsState.learnTarget || !(e.target instanceof Element)) return;
      const cell = e.target.closest<HTMLElement>('.cell[data-id]');
      if (cell) learnFromParam(Number(cell.dataset.id));
    },
    { capture: true },
  );
}

// A value the pedal reports (a knob turned on it, or a MIDI CC) completes a Learn too,
// though not from the sample-editing screen.
on('paramsReported', (entries) => {
  if (editState.sampleMode || !isLearnArmed()) return;
  for (const entry of entries) learnFromParam(entry.id);
});
joinStartup({ name: 'midi-learn', phase: 'wire', place: 50, run: listenForKnobMoves });
