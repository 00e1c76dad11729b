// The pedal's own reports of changed parameters, taken into the page's copy
// and shown.
import { emit } from '../events';
import { logEvent } from '../eventLog';
import type { ParamValue } from '../records';
import { editState } from '../preset/editState';
import { COLOR_OFFSET, GLOBAL_PARAM_BASE, isByteValue } from '../preset/presetImage';
import { renderEditor } from './editBuffer';
import { setWidgetValue } from './knobWidget';
import { isParamId } from './liveLink';

/**
 * Applies the pedal's reports of changed parameters (own echoes already
 * dropped by the caller). A report that names no parameter or holds no byte
 * value is logged and left out; the rest still apply.
 */
export function applyParamNotify(entries: ParamValue[]): void {
  let colorChanged = false;
  const applied: ParamValue[] = [];
  for (const entry of entries) {
    const { id, value } = entry ?? ({} as ParamValue);
    if (!isParamId(id) || !isByteValue(value)) {
      logEvent(`NOTIFY_PARAM ignored: id=${String(id)} value=${String(value)} is not a parameter value`);
      continue;
    }
    if (id >= GLOBAL_PARAM_BASE) {
      editState.globalSettings?.set(id, value);
    } else {
      // The sample-editing screen owns the buffer's bytes until it closes.
      if (editState.sampleMode) continue;
      if (editState.editBuffer) editState.editBuffer[id] = value;
      if (id === COLOR_OFFSET || id === COLOR_OFFSET + 1) colorChanged = true;
    }
    setWidgetValue(id, value, true);
    applied.push({ id, value });
  }
  if (applied.length > 0) void emit('paramsReported', applied);
  if (colorChanged) renderEditor();
  else void emit('editChanged', { wholeSound: false });
}
