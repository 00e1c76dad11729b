// A read-only look at the editor's state and the live link from the web
// engine's developer tools, where the developer drawer's log is not enough.
import { editState } from './editState';
import { liveLink, sendParam } from './liveLink';

declare global {
  interface Window {
    __VESPARO_EDITOR__?: {
      readonly editState: typeof editState;
      readonly liveLink: typeof liveLink;
      readonly sendParam: typeof sendParam;
    };
  }
}

window.__VESPARO_EDITOR__ = Object.freeze({ editState, liveLink, sendParam });
