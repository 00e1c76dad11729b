// Brings the whole EDIT page into line with the edit buffer, and the buttons
// elsewhere that need a buffer to act on.
import { drawOscWave } from '../../mirror/oscWave';
import { updateWaveCaption } from '../../mirror/waveCaptions';
import { byId } from '../dom';
import { emit } from '../events';
import { joinStartup } from '../startup';
import { editState } from '../preset/editState';
import { setAllWidgetValues } from './knobWidget';
import { applyWaveGroupVisibility } from './widgetVisibility';

/** LIBRARY page buttons that act on the current sound. */
const BUFFER_BUTTON_IDS = ['lib-save', 'lib-load', 'backup-all'];

export function refreshEditor(): void {
  const buffer = editState.editBuffer;
  byId('editor')?.classList.toggle('offline', buffer === null);

  if (buffer) {
    setAllWidgetValues((id) => buffer[id] ?? 0);
    applyWaveGroupVisibility();
  } else {
    drawOscWave(2);
    drawOscWave(9);
    updateWaveCaption('filter-curve');
  }

  const disabled = buffer === null;
  for (const id of BUFFER_BUTTON_IDS) {
    const button = byId<HTMLButtonElement>(id);
    if (button) button.disabled = disabled;
  }
  for (const button of byId('backup-list')?.querySelectorAll<HTMLButtonElement>('.lib-load') ?? []) {
    button.disabled = disabled;
  }

  void emit('editChanged', { wholeSound: true });
}

joinStartup({ name: 'editor-refresh', phase: 'draw', place: 10, run: refreshEditor });
