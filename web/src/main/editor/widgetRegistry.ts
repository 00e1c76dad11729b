// The EDIT page's built widgets, by parameter id. The cards fill it; the
// refresh, the visibility rules and MIDI Learn read it.
import type { ParamDef } from '../preset/soundParams';

/** A built knob, pill or matrix cell; the widget code creates and registers these. */
export interface KnobWidget {
  readonly def: ParamDef;
  readonly root: HTMLElement;
  readonly slider: HTMLInputElement;
  readonly setText: (value: number) => void;
  readonly draw: () => void;
}

/** Parameter id → its widget, in build order; empty until the cards are built. */
export const knobWidgets: Map<number, KnobWidget> = new Map();
