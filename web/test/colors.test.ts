import { describe, expect, it } from 'vitest';
import { rgb565ToCss } from '../src/main/colors';
import { rgb565ToRgb } from '../src/main/oledColor';

describe('rgb565ToCss', () => {
  it.each([0x0000, 0xffff, 0xf800, 0x07e0, 0x001f, 0x1234])('writes %i as the mirror shows it, without spaces', (v) => {
    const [r, g, b] = rgb565ToRgb(v);
    expect(rgb565ToCss(v)).toBe(`rgb(${r},${g},${b})`);
  });

  it('is a colour the style sheet accepts', () => {
    const probe = document.createElement('span');
    probe.style.backgroundColor = rgb565ToCss(0xf800);
    expect(probe.style.backgroundColor).toMatch(/^rgb\(\d+, \d+, \d+\)$/);
  });
});
