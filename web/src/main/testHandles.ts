// What the end-to-end tests and the page's benchmarks reach through the web
// engine's developer tools, where the developer drawer's log is not enough:
// the editor's state and live link, the EDIT page's widgets, and the banks
// with the picker and the audition. Each object is frozen.
import { audition } from './banks/audition';
import { openBankPicker } from './banks/bankGrid';
import { bankState } from './banks/bankState';
import { openSaveAs } from './banks/saveAs';
import { picker } from './banks/slotPicker';
import { enqueueImageWrite } from './editor/imageWriteQueue';
import { liveLink, sendParam } from './editor/liveLink';
import { refreshEditor } from './editor/refreshEditor';
import { knobWidgets } from './editor/widgetRegistry';
import { editState } from './preset/editState';
import { slotMetaCache } from './preset/slotMeta';

declare global {
  interface Window {
    __VESPARO_EDITOR__?: {
      readonly editState: typeof editState;
      readonly liveLink: typeof liveLink;
      readonly sendParam: typeof sendParam;
      readonly enqueueImageWrite: typeof enqueueImageWrite;
    };
    __VESPARO_EDIT_VIEW__?: {
      readonly knobWidgets: typeof knobWidgets;
      readonly refreshEditor: typeof refreshEditor;
    };
    __VESPARO_BANKS__?: {
      readonly bankState: typeof bankState;
      readonly picker: typeof picker;
      readonly slotMetaCache: typeof slotMetaCache;
      readonly audition: typeof audition;
      readonly openSaveAs: typeof openSaveAs;
      readonly openBankPicker: typeof openBankPicker;
    };
  }
}

window.__VESPARO_EDITOR__ = Object.freeze({ editState, liveLink, sendParam, enqueueImageWrite });
window.__VESPARO_EDIT_VIEW__ = Object.freeze({ knobWidgets, refreshEditor });
window.__VESPARO_BANKS__ = Object.freeze({ bankState, picker, slotMetaCache, audition, openSaveAs, openBankPicker });
