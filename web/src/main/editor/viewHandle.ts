// The EDIT page's widgets for the web engine's developer tools and the
// page's benchmarks: the registry and the full refresh, nothing more.
import { refreshEditor } from './refreshEditor';
import { knobWidgets } from '../preset/soundParams';

declare global {
  interface Window {
    __VESPARO_EDIT_VIEW__?: {
      readonly knobWidgets: typeof knobWidgets;
      readonly refreshEditor: typeof refreshEditor;
    };
  }
}

window.__VESPARO_EDIT_VIEW__ = Object.freeze({ knobWidgets, refreshEditor });
