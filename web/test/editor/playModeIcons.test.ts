import { describe, expect, it } from 'vitest';
import {
  composePlayModeGlyphs,
  FWD_1SHOT_BITS,
  iconBit,
  PLAY_MODE_GLYPHS,
  PLAY_MODE_ICONS,
  type PlayModeIcon,
} from '../../src/main/editor/playModeIcons';
import { PLAY_MODES } from '../../src/main/preset/valueLists';

const CANVAS_W = 32;

function litColumns(icon: PlayModeIcon): number[] {
  const cols = new Set<number>();
  for (let y = 0; y < icon.h; y++) for (let x = 0; x < icon.w; x++) if (iconBit(icon, x, y)) cols.add(x);
  return [...cols].sort((a, b) => a - b);
}

const span = (from: number, to: number): number[] => Array.from({ length: to - from + 1 }, (_, i) => from + i);

describe('play-mode icons', () => {
  it('has one 28 × 13 icon of 46 bytes per play mode', () => {
    expect(PLAY_MODE_ICONS).toHaveLength(PLAY_MODES.length);
    for (const icon of PLAY_MODE_ICONS) {
      expect([icon.w, icon.h, icon.bits.length]).toEqual([28, 13, 46]);
      expect(icon.bits.every((b) => Number.isInteger(b) && b >= 0 && b <= 255)).toBe(true);
      expect((icon.bits[45] ?? 0) & 0x0f).toBe(0);
    }
    expect(PLAY_MODE_ICONS.map((i) => i.xOff)).toEqual([0, 4, 0, 0, 0, 0, 0, 0, 0, 3]);
  });

  it('carries FWD 1SHOT bit for bit', () => {
    expect(PLAY_MODE_ICONS[1]?.bits).toEqual([
      8, 3, 0, 0, 192, 48, 0, 14, 3, 0, 0, 240, 48, 0, 15, 131, 0, 0, 252, 48, 0, 15, 227, 0, 0, 252, 48, 0, 15, 131, 0, 0, 240,
      48, 0, 14, 3, 0, 0, 192, 48, 0, 8, 3, 0, 0,
    ]);
  });

  it('draws the other icons from the glyphs that make up FWD 1SHOT', () => {
    expect(composePlayModeGlyphs(PLAY_MODE_GLYPHS[1] ?? [])).toEqual(FWD_1SHOT_BITS);
  });

  it('reads pixels most significant bit first, row after row', () => {
    const icon = PLAY_MODE_ICONS[1] as PlayModeIcon;
    // the triangle's tip row and its widest row, the bar's two columns
    expect(span(0, 27).filter((x) => iconBit(icon, x, 0))).toEqual([4, 14, 15]);
    expect(span(0, 27).filter((x) => iconBit(icon, x, 6))).toEqual([4, 5, 6, 7, 8, 9, 10, 14, 15]);
    expect(iconBit(icon, -1, 0)).toBe(false);
    expect(iconBit(icon, 28, 0)).toBe(false);
  });

  // Columns (before xOff) that each icon's glyphs occupy.
  it.each([
    [0, [span(4, 10), span(14, 22)]],
    [2, [span(4, 12), span(16, 22)]],
    [3, [span(9, 10), span(14, 20)]],
    [4, [span(0, 6), span(9, 15), span(19, 27)]],
    [5, [span(4, 10), span(13, 19), span(23, 24)]],
    [6, [span(0, 6), span(9, 15), span(19, 27)]],
    [7, [span(4, 10), span(13, 19), span(23, 24)]],
    [8, [span(3, 13), span(16, 24)]],
    [9, [span(3, 13), span(17, 18)]],
  ])('icon %i lights its glyphs in their places and nothing else', (mode, spans) => {
    const icon = PLAY_MODE_ICONS[mode] as PlayModeIcon;
    expect(litColumns(icon)).toEqual(spans.flat());
    expect(Math.max(...litColumns(icon)) + icon.xOff).toBeLessThan(CANVAS_W);
  });

  it('points forward triangles right and reverse ones left', () => {
    // the tip (one pixel in the top row) sits on the triangle's left edge when it points right
    const tipColumn = (mode: number, from: number): number =>
      span(from, from + 6).find((x) => iconBit(PLAY_MODE_ICONS[mode] as PlayModeIcon, x, 0)) ?? -1;
    expect([tipColumn(0, 4), tipColumn(2, 16), tipColumn(4, 0), tipColumn(4, 9), tipColumn(6, 0)]).toEqual([4, 22, 0, 15, 6]);
  });
});
