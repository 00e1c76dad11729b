import { describe, expect, it } from 'vitest';
import {
  cleanTypedName,
  COLOR_OFFSET,
  defaultImage,
  hasInvalidNameChars,
  NAME_INVALID_CHARS,
  NAME_LEN,
  NAME_OFFSET,
  PRESET_SIZE,
  presetColor,
  presetName,
  RANDOM_COLOR,
  withPresetName,
} from '../../src/main/preset/presetImage';
import { withPresetColor } from './presetColor';

const blank = (): number[] => new Array<number>(PRESET_SIZE).fill(0);
const nameBytes = (image: number[]): number[] => image.slice(NAME_OFFSET, NAME_OFFSET + NAME_LEN);

describe('preset name', () => {
  it('reads nothing from all-zero name bytes', () => {
    expect(presetName(blank())).toBe('');
  });

  it('shows unprintable bytes inside the name as middle dots and drops trailing fill', () => {
    const image = blank();
    image.splice(NAME_OFFSET, 8, 65, 0, 66, 127, 200, 31, 32, 0);
    expect(presetName(image)).toBe('A·B···');
    image[NAME_OFFSET + 10] = 32; // a space after zeros is fill too
    expect(presetName(image)).toBe('A·B···');
  });

  it('keeps leading and inner spaces but not trailing ones', () => {
    expect(presetName(withPresetName(blank(), ' LEAD  2  '))).toBe(' LEAD  2');
  });

  it('writes a copy and leaves the given image alone', () => {
    const image = blank();
    image[0] = 99;
    image[NAME_OFFSET + 39] = 88;
    const named = withPresetName(image, 'BASS');
    expect(image[NAME_OFFSET + 39]).toBe(88);
    expect(image[NAME_OFFSET]).toBe(0);
    expect(named[0]).toBe(99);
    expect(nameBytes(named)).toEqual([66, 65, 83, 83, ...new Array<number>(36).fill(0)]);
  });

  it('fills all 40 bytes without a terminator and drops what is past them', () => {
    const forty = 'ABCDEFGHIJ'.repeat(4);
    expect(nameBytes(withPresetName(blank(), forty))).not.toContain(0);
    expect(presetName(withPresetName(blank(), forty + 'Z'))).toBe(forty);
  });

  it('round-trips every name a user can type', () => {
    for (const name of ['DEFAULT', 'LEAD-1 !?', 'A_B', '0123456789', 'Z'.repeat(40)]) {
      expect(presetName(withPresetName(defaultImage(), name))).toBe(name);
    }
  });

  it('keeps only the low 7 bits of characters beyond ASCII', () => {
    // é is 233: 233 & 127 = 105, "i"; ñ is 241: 113, "q"
    expect(presetName(withPresetName(blank(), 'Caf\u00e9'))).toBe('Cafi');
    expect(presetName(withPresetName(blank(), '\u00f1'))).toBe('q');
    // U+3042 & 127 = 66 "B"; U+00A0 (no-break space) & 127 = 32, a trailing space that does not survive
    expect(presetName(withPresetName(blank(), '\u3042\u00a0'))).toBe('B');
  });

  it('makes typed names with characters beyond ASCII round-trip by cleaning them first', () => {
    const typed = cleanTypedName('caf\u00e9 n\u00b0 7 \u266a go!');
    expect(typed).toBe('CAF N 7  GO!');
    expect(presetName(withPresetName(blank(), typed))).toBe(typed);
  });
});

describe('typed-name cleaning', () => {
  it.each([
    ['lead 1', 'LEAD 1'],
    ['a/b\\c:d*e', 'ABCDE'],
    ['under_score-dash!?', 'UNDER_SCORE-DASH!?'],
    ['tab\there\nnewline', 'TABHERENEWLINE'],
    ['\u00df\u00e9\u{1f3b8}x', 'X'],
    ['', ''],
  ])('%j becomes %j', (typed, clean) => {
    expect(cleanTypedName(typed)).toBe(clean);
  });

  it('tests for invalid characters the same way on every call', () => {
    // a global pattern keeps lastIndex between test() calls; the helper must not
    expect([hasInvalidNameChars('a.b'), hasInvalidNameChars('a.b'), hasInvalidNameChars('ab')]).toEqual([true, true, false]);
    expect(NAME_INVALID_CHARS.source).toBe('[^A-Za-z0-9 _\\-!?]');
  });
});

describe('preset colour', () => {
  it('reads high byte first', () => {
    expect(presetColor(defaultImage())).toBe(0xf800);
    const image = blank();
    image[COLOR_OFFSET] = 0xff;
    image[COLOR_OFFSET + 1] = 0xff;
    expect(presetColor(image)).toBe(RANDOM_COLOR);
    image[COLOR_OFFSET] = 0x12;
    image[COLOR_OFFSET + 1] = 0x34;
    expect(presetColor(image)).toBe(0x1234);
  });

  it('round-trips every RGB565 value through the two bytes without touching others', () => {
    const base = defaultImage();
    for (let color = 0; color <= 0xffff; color += 257) {
      const image = withPresetColor(base, color);
      expect(presetColor(image)).toBe(color);
      expect(image.filter((_, i) => i !== COLOR_OFFSET && i !== COLOR_OFFSET + 1)).toEqual(
        base.filter((_, i) => i !== COLOR_OFFSET && i !== COLOR_OFFSET + 1),
      );
    }
    expect(presetColor(base)).toBe(0xf800);
  });
});

describe('default image', () => {
  it('is a fresh 256-byte array each time', () => {
    const a = defaultImage();
    const b = defaultImage();
    expect(a).toHaveLength(PRESET_SIZE);
    expect(a).not.toBe(b);
    a[0] = 1;
    a[NAME_OFFSET] = 65;
    expect(b[0]).toBe(63);
    expect(defaultImage()[0]).toBe(63);
  });

  it('is named "default" in lower case and coloured pure red', () => {
    const image = defaultImage();
    expect(presetName(image)).toBe('default');
    expect(presetColor(image)).toBe(0xf800);
  });

  it('holds 50 in byte 8 and 0 in the other bytes without a field', () => {
    const image = defaultImage();
    expect(image[8]).toBe(50);
    for (const b of [12, 13, 14, 140, 143, 146, 149]) expect(image[b]).toBe(0);
    expect(image.slice(155, 180).every((v) => v === 0)).toBe(true);
    expect(image.slice(223).every((v) => v === 0)).toBe(true);
  });
});
