import {
  ENVELOPE_CARDS,
  EDIT_CARDS,
  MATRIX_DESTINATIONS,
  MATRIX_SOURCES,
  matrixCellDef,
  type ParamDef,
} from '../../src/main/preset/soundParams';
import { knobWidgets, type KnobWidget } from '../../src/main/editor/widgetRegistry';

/** Every ParamDef the EDIT page builds a widget for, in build order. */
export function allKnobDefs(): ParamDef[] {
  const cells = MATRIX_SOURCES.flatMap((_, s) => MATRIX_DESTINATIONS.map((_d, c) => matrixCellDef(s, c)));
  return [...EDIT_CARDS.flatMap((c) => c.params), ...ENVELOPE_CARDS.flatMap((c) => c.params), ...cells];
}

/** Registers stand-in widgets for every knob, as building the cards does. */
export function registerAllKnobs(): void {
  knobWidgets.clear();
  for (const def of allKnobDefs()) {
    const widget: KnobWidget = {
      def,
      root: {} as HTMLElement,
      slider: {} as HTMLInputElement,
      setText: () => undefined,
      draw: () => undefined,
    };
    knobWidgets.set(def.id, widget);
  }
}
