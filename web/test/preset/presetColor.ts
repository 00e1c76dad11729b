// Images of a given colour for the suites; the page itself writes colour
// bytes only as quick changes.
import { COLOR_OFFSET, type PresetImage } from '../../src/main/preset/presetImage';

/** A copy of the image with an RGB565 colour written into bytes 220 (high) and 221 (low). */
export function withPresetColor(image: ArrayLike<number>, color: number): PresetImage {
  const copy = Array.from(image);
  copy[COLOR_OFFSET] = (color >> 8) & 255;
  copy[COLOR_OFFSET + 1] = color & 255;
  return copy;
}
