import { describe, expect, it } from 'vitest';
import { mix565 } from '../../src/main/oledColor';
import { MIRROR_PALETTE, RAINBOW_565 } from '../../src/mirror/palette';

const channels = (v: number): [number, number, number] => [v >> 11, (v >> 5) & 63, v & 31];

describe('RAINBOW_565', () => {
  it('has 112 entries and never white', () => {
    expect(RAINBOW_565).toHaveLength(112);
    expect(RAINBOW_565).not.toContain(65535);
  });

  it.each([
    [0, 63488, [31, 0, 0]],
    [31, 65472, [31, 62, 0]],
    [32, 65504, [31, 63, 0]],
    [47, 4064, [1, 63, 0]],
    [48, 2016, [0, 63, 0]],
    [63, 2046, [0, 63, 30]],
    [64, 2047, [0, 63, 31]],
    [95, 63, [0, 1, 31]],
    [96, 31, [0, 0, 31]],
    [111, 61471, [30, 0, 31]],
  ])('entry %i is %i', (t, value, rgb) => {
    expect(RAINBOW_565[t]).toBe(value);
    expect(channels(value)).toEqual(rgb);
  });

  it('moves one hue step at a time: neighbours differ in one channel by 2 at most', () => {
    for (let t = 1; t < 112; t++) {
      const a = channels(RAINBOW_565[t - 1]);
      const b = channels(RAINBOW_565[t]);
      const moved = a.map((c, i) => Math.abs(c - b[i])).filter((d) => d > 0);
      expect(moved.length, `entry ${t}`).toBeLessThanOrEqual(2);
      expect(Math.max(...moved), `entry ${t}`).toBeLessThanOrEqual(2);
    }
  });
});

describe('MIRROR_PALETTE', () => {
  it('mixes red and blue into the meters level mark', () => {
    expect(mix565(MIRROR_PALETTE.RED, MIRROR_PALETTE.BLUE, 0.2)).toBe(49254);
  });
});
