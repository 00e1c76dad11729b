// The scope blown up to fill the window. The canvas element itself moves into
// the overlay and back, so the scope keeps drawing into it wherever it sits.

import { byId, onClick } from '../main/dom';
import { joinStartup } from '../main/startup';

/** Enters (true) or leaves (false) the full-window scope; without an argument, toggles. */
export function toggleScopeFullscreen(on?: boolean): void {
  const overlay = byId('scope-fs');
  const home = byId('scope-home');
  const canvas = byId('scope-canvas');
  if (!overlay || !home || !canvas) return;
  const isOn = !overlay.hidden;
  const wanted = on ?? !isOn;
  if (wanted === isOn) return;
  // The page keeps room for a scrollbar that no fixed overlay can cover.
  document.documentElement.classList.toggle('scope-fs-open', wanted);
  if (wanted) {
    overlay.append(canvas);
    overlay.hidden = false;
  } else {
    home.append(canvas);
    overlay.hidden = true;
  }
}

joinStartup({
  name: 'scope-fullscreen',
  phase: 'listen',
  place: 50,
  run: () => {
    onClick('scope-fs-btn', () => toggleScopeFullscreen());
    byId('scope-canvas')?.addEventListener('dblclick', () => toggleScopeFullscreen());
    onClick('scope-fs', () => toggleScopeFullscreen(false));
    window.addEventListener('keydown', (event) => {
      if (event.key === 'Escape') toggleScopeFullscreen(false);
    });
  },
});
