import { rgb565ToRgb } from './oledColor';

/**
 * CSS colour text of an RGB565 preset colour as the pedal's screen shows it,
 * so colour chips match the mirror.
 */
export function rgb565ToCss(value: number): string {
  const [r, g, b] = rgb565ToRgb(value);
  return `rgb(${r},${g},${b})`;
}
