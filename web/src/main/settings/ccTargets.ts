// The parameter an assigned CC moves, as the MIDI fields show its limits: read
// from the built knobs, so the fields speak the knob's own range and text.
import { knobWidgets } from '../editor/widgetRegistry';
import { CC_TO_PARAM } from '../preset/midiCc';
import { formatValue, widgetMax, type ParamDef } from '../preset/soundParams';

/** The descriptor of the knob a CC moves; null when the CC has no parameter or the knob is not built. */
export function ccTargetDef(cc: number): ParamDef | null {
  const byte = CC_TO_PARAM.get(cc);
  if (byte === undefined) return null;
  return knobWidgets.get(byte)?.def ?? null;
}

/** The highest value of the parameter a CC moves; 127 without one. */
export function ccTargetMax(cc: number): number {
  const def = ccTargetDef(cc);
  return def === null ? 127 : widgetMax(def);
}

/** A value in the text of the parameter a CC moves; the number without one. */
export function ccTargetText(cc: number, value: number): string {
  const def = ccTargetDef(cc);
  return def === null ? String(value) : formatValue(def, value);
}
