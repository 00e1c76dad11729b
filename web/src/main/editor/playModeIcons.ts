// The PLAY knob's icons, one 28 × 13 bitmap per play mode, one bit per pixel,
// rows from the top, most significant bit first (the pedal's own layout).

export interface PlayModeIcon {
  readonly w: number;
  readonly h: number;
  readonly xOff: number;
  readonly bits: readonly number[];
}

const ICON_W = 28;
const ICON_H = 13;
const ICON_BYTES = Math.ceil((ICON_W * ICON_H) / 8); // 46

/** Whether pixel (x, y) of an icon is lit (before its xOff). */
export function iconBit(icon: PlayModeIcon, x: number, y: number): boolean {
  if (x < 0 || y < 0 || x >= icon.w || y >= icon.h) return false;
  const k = y * icon.w + x;
  return ((icon.bits[k >> 3] ?? 0) & (128 >> (k & 7))) !== 0;
}

// Glyphs as rows of '#' (lit) and '.' (dark), all 13 rows high.
type Glyph = readonly string[];

const TRIANGLE_WIDTHS = [1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1];
const TRIANGLE_RIGHT: Glyph = TRIANGLE_WIDTHS.map((n) => '#'.repeat(n).padEnd(7, '.'));
const TRIANGLE_LEFT: Glyph = TRIANGLE_WIDTHS.map((n) => '#'.repeat(n).padStart(7, '.'));
const BAR: Glyph = Array.from({ length: ICON_H }, () => '##');

// Two arrows chasing each other round a loop: right along the top, left along the bottom.
const LOOP: Glyph = [
  '.....#...',
  '.....##..',
  '.#######.',
  '#....##..',
  '#....#...',
  '#........',
  '#.......#',
  '........#',
  '...#....#',
  '..##....#',
  '.#######.',
  '..##.....',
  '...#.....',
];

// Two crossing paths, each ending in an arrow to the right.
const RANDOM: Glyph = [
  '...........',
  '#......####',
  '.#.......##',
  '..#.....#.#',
  '...#...#..#',
  '....#.#....',
  '.....#.....',
  '....#.#....',
  '...#...#..#',
  '..#.....#.#',
  '.#.......##',
  '#......####',
  '...........',
];

type Placement = readonly [Glyph, number];

function compose(placements: readonly Placement[]): number[] {
  const bits = new Array<number>(ICON_BYTES).fill(0);
  for (const [glyph, left] of placements) {
    glyph.forEach((row, y) => {
      for (let x = 0; x < row.length; x++) {
        if (row[x] !== '#') continue;
        const k = y * ICON_W + left + x;
        bits[k >> 3] = (bits[k >> 3] ?? 0) | (128 >> (k & 7));
      }
    });
  }
  return bits;
}

const icon = (xOff: number, bits: readonly number[]): PlayModeIcon => ({ w: ICON_W, h: ICON_H, xOff, bits });

/** FWD 1SHOT exactly as the pedal draws it; the other icons follow its style. */
export const FWD_1SHOT_BITS: readonly number[] = [
  8, 3, 0, 0, 192, 48, 0, 14, 3, 0, 0, 240, 48, 0, 15, 131, 0, 0, 252, 48, 0, 15, 227, 0, 0, 252, 48, 0, 15, 131, 0, 0, 240, 48,
  0, 14, 3, 0, 0, 192, 48, 0, 8, 3, 0, 0,
];

/** The glyph placements of each play mode, in PLAY_MODES order (columns before xOff). */
export const PLAY_MODE_GLYPHS: readonly (readonly Placement[])[] = [
  [
    [TRIANGLE_RIGHT, 4],
    [LOOP, 14],
  ],
  [
    [TRIANGLE_RIGHT, 4],
    [BAR, 14],
  ],
  [
    [LOOP, 4],
    [TRIANGLE_LEFT, 16],
  ],
  [
    [BAR, 9],
    [TRIANGLE_LEFT, 14],
  ],
  [
    [TRIANGLE_RIGHT, 0],
    [TRIANGLE_LEFT, 9],
    [LOOP, 19],
  ],
  [
    [TRIANGLE_RIGHT, 4],
    [TRIANGLE_LEFT, 13],
    [BAR, 23],
  ],
  [
    [TRIANGLE_LEFT, 0],
    [TRIANGLE_RIGHT, 9],
    [LOOP, 19],
  ],
  [
    [TRIANGLE_LEFT, 4],
    [TRIANGLE_RIGHT, 13],
    [BAR, 23],
  ],
  [
    [RANDOM, 3],
    [LOOP, 16],
  ],
  [
    [RANDOM, 3],
    [BAR, 17],
  ],
];

export { compose as composePlayModeGlyphs };

/** One icon per PLAY_MODES entry, in the same order. */
export const PLAY_MODE_ICONS: readonly PlayModeIcon[] = PLAY_MODE_GLYPHS.map((placements, mode) => {
  const xOff = mode === 1 ? 4 : mode === 9 ? 3 : 0;
  return icon(xOff, mode === 1 ? FWD_1SHOT_BITS : compose(placements));
});
