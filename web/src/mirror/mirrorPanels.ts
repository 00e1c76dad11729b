// The mirror's panels, made once at start-up by initMirror. Until then every
// member is empty and the drawings that use it do nothing.

import type { MirrorPanel } from './mirrorPanel';

export const mirrorPanels: {
  /** The scope on `scope-canvas`, the whole 128×128 frame. */
  scopePanel: MirrorPanel | null;
} = {
  scopePanel: null,
};
