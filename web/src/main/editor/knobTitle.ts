// The tooltip of a widget: how to use it, then what the value means.
import { translate } from '../../i18n';
import { formatValue, type ParamDef } from '../preset/soundParams';

export function knobTitle(def: ParamDef, isPill: boolean, value: number): string {
  const label = def.fullLabel ?? def.label;
  let first = translate(isPill ? 'edit.pill.title' : 'edit.knob.title', { label });
  if (!isPill && def.center !== undefined) first += translate('edit.knob.center_suffix');
  const detail = [def.sub?.(value), def.tip?.(value)].filter((text) => text !== undefined && text !== '').join(' ');
  let second = translate('edit.value_line', { v: formatValue(def, value) });
  if (detail !== '') second += ` (${detail})`;
  return `${first}\n${second}`;
}
