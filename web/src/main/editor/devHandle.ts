// The editor's state and the live link, reachable from the web engine's
// developer tools (and so from the end-to-end tests and the link's benchmark)
// where the developer drawer's log is not enough. The object itself is frozen.
import { editState } from '../preset/editState';
import { enqueueImageWrite } from './imageWriteQueue';
import { liveLink, sendParam } from './liveLink';

declare global {
  interface Window {
    __VESPARO_EDITOR__?: {
      readonly editState: typeof editState;
      readonly liveLink: typeof liveLink;
      readonly sendParam: typeof sendParam;
      readonly enqueueImageWrite: typeof enqueueImageWrite;
    };
  }
}

window.__VESPARO_EDITOR__ = Object.freeze({ editState, liveLink, sendParam, enqueueImageWrite });
