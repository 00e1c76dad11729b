// The slot picker, the bank table and the audition for the web engine's
// developer tools, the end-to-end tests and the picker's benchmark.
import { audition } from './audition';
import { bankState } from './bankState';
import { openBankPicker } from './bankGrid';
import { openSaveAs } from './saveAs';
import { picker } from './slotPicker';
import { slotMetaCache } from '../preset/slotMeta';

declare global {
  interface Window {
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

window.__VESPARO_BANKS__ = Object.freeze({ bankState, picker, slotMetaCache, audition, openSaveAs, openBankPicker });
