import { afterEach, describe, expect, it } from 'vitest';
import { buildOledLut, mix565, OLED_CAL_DEFAULTS, OLED_LUT, oledCal, rgb565ToRgb, rgb565ToRgbRaw } from '../src/main/oledColor';
import { MIRROR_PALETTE } from '../src/mirror/palette';

describe('mix565', () => {
  it.each([
    ['f 0 gives a', 0x1234, 0xabcd, 0, 0x1234],
    ['f 1 gives b', 0x1234, 0xabcd, 1, 0xabcd],
    ['f below 0 acts as 0', 0x1234, 0xabcd, -0.5, 0x1234],
    ['f above 1 acts as 1', 0x1234, 0xabcd, 7, 0xabcd],
    ['f NaN acts as 0', 0x1234, 0xabcd, Number.NaN, 0x1234],
    ['each channel truncated on its own scale', 0, 65535, 0.5, 31727],
    ['the meters level mark', MIRROR_PALETTE.RED, MIRROR_PALETTE.BLUE, 0.2, 49254],
    ['dimming towards black from a colour', 65535, 0, 0.5, 0x7bef],
    ['a level applied to a colour', 0, 63488, 0.1, 3 * 2048],
  ])('%s', (_, a, b, f, expected) => {
    expect(mix565(a, b, f)).toBe(expected);
  });
});

describe('colour emulation table', () => {
  it.each([
    [65535, [255, 255, 255]],
    [63488, [255, 0, 0]],
    [2016, [0, 226, 0]],
    [31, [0, 131, 255]],
    [16904, [84, 83, 84]],
    [239, [0, 80, 141]],
    [0, [0, 0, 0]],
  ])('shows %i as the pedal does', (v, rgb) => {
    expect(rgb565ToRgb(v)).toEqual(rgb);
  });

  it.each([
    [2016, [0, 255, 0]],
    [16904, [66, 65, 66]],
    [65535, [255, 255, 255]],
    [0x8410, [132, 130, 132]],
  ])('plain conversion of %i', (v, rgb) => {
    expect(rgb565ToRgbRaw(v)).toEqual(rgb);
  });

  it.each([
    [65536 + 2016, [0, 226, 0]],
    [-1, [255, 255, 255]],
    [0x7fff0000 + 31, [0, 131, 255]],
  ])('reduces %i to its low 16 bits', (v, rgb) => {
    expect(rgb565ToRgb(v)).toEqual(rgb);
  });

  it('holds RGBA words with alpha 255, so a run of them is a pixel buffer', () => {
    expect(OLED_LUT[31]).toBe(0xffff8300);
    const bytes = new Uint8Array(OLED_LUT.buffer, 31 * 4, 4);
    expect(Array.from(bytes)).toEqual([0, 131, 255, 255]);
    expect(OLED_LUT.every((w) => w >>> 24 === 255)).toBe(true);
  });

  it('shows mid greys lighter and pure green darker than the plain conversion', () => {
    const [, g] = rgb565ToRgb(2016);
    expect(g).toBeLessThan(rgb565ToRgbRaw(2016)[1]);
    for (const grey of [8452, 16904, 25356, 42260]) {
      expect(rgb565ToRgb(grey)[0]).toBeGreaterThan(rgb565ToRgbRaw(grey)[0]);
    }
  });
});

describe('colour emulation settings', () => {
  afterEach(() => {
    Object.assign(oledCal, OLED_CAL_DEFAULTS);
    buildOledLut();
  });

  it('holds the plain scaling when the emulation is off', () => {
    oledCal.enabled = false;
    buildOledLut();
    for (const v of [0, 31, 2016, 16904, 42260, 63488, 65535]) expect(rgb565ToRgb(v)).toEqual(rgb565ToRgbRaw(v));
  });

  it('pulls colours to their luma by the saturation setting', () => {
    oledCal.sat = 0;
    buildOledLut();
    for (const v of [31, 2016, 63488, 800, 33664]) {
      const [r, g, b] = rgb565ToRgb(v);
      expect(r).toBe(g);
      expect(g).toBe(b);
    }
  });
});
