// The captions above the oscillator and filter canvases: the wave's or the
// filter type's name for the edit buffer.

import { editState } from '../main/preset/editState';
import { FILTER_TYPES, WAVE_LABELS } from '../main/preset/valueLists';
import { imageByte, type MonitorImage } from './monitorInputs';

const waveLabel = (i: number): string => WAVE_LABELS[i] ?? String(i + 1);

/** Caption text by canvas id; the card builder gives a caption exactly to these canvases. */
export const WAVE_CAPTIONS: Readonly<Record<string, (image: MonitorImage) => string>> = Object.freeze({
  'osc-wave-a': (image: MonitorImage) => waveLabel(imageByte(image, 2)),
  'osc-wave-b': (image: MonitorImage) => waveLabel(imageByte(image, 9)),
  'filter-curve': (image: MonitorImage) => FILTER_TYPES[imageByte(image, 16)] ?? '',
});

export function updateWaveCaption(id: string): void {
  // Compared as text rather than put into a selector.
  const caption = Array.from(document.querySelectorAll<HTMLElement>('[data-caption-for]')).find(
    (el) => el.dataset.captionFor === id,
  );
  if (!caption) return;
  const image = editState.editBuffer;
  const rule = Object.prototype.hasOwnProperty.call(WAVE_CAPTIONS, id) ? WAVE_CAPTIONS[id] : undefined;
  caption.textContent = image && rule ? rule(image) : '';
}
