// The 256-byte preset image: its fixed places, the name and colour bytes,
// and the built-in default sound.

/** One sound of the pedal: 256 numbers 0-255, byte n being parameter id n. */
export type PresetImage = number[];

export const PRESET_SIZE = 256;
export const NAME_OFFSET = 180;
export const NAME_LEN = 40;
export const COLOR_OFFSET = 220;
/** Ids from here on are the pedal's global settings; no image byte has one. */
export const GLOBAL_PARAM_BASE = 256;
export const SLOT_COUNT = 128;

/** Whether a value from outside (the pedal, a file) fits one image byte. */
export function isByteValue(value: unknown): value is number {
  return Number.isInteger(value) && (value as number) >= 0 && (value as number) <= 255;
}

/** An answer of the pedal taken as a whole image; anything else is the reason it is not one. */
export function asPresetImage(answer: unknown, what: string): PresetImage | string {
  if (!Array.isArray(answer) || answer.length !== PRESET_SIZE) return `${what} answer is not ${PRESET_SIZE} bytes`;
  if (!answer.every(isByteValue)) return `${what} answer holds a value that is not a byte`;
  return answer as PresetImage;
}

/** Two images hold the same 256 bytes. */
export function sameImage(a: ArrayLike<number>, b: ArrayLike<number>): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/**
 * Every character a typed name may not keep. Global, for `replace`; use
 * `hasInvalidNameChars` to test a text, which a global pattern cannot do safely.
 */
export const NAME_INVALID_CHARS = /[^A-Za-z0-9 _\-!?]/g;

/** The colour that stands for "a random colour" (white). */
export const RANDOM_COLOR = 0xffff;

const MIDDLE_DOT = '\u00b7';

export function hasInvalidNameChars(text: string): boolean {
  return text.search(NAME_INVALID_CHARS) !== -1;
}

/** A name as a user types it: invalid characters removed, then upper case. */
export function cleanTypedName(text: string): string {
  return text.replace(NAME_INVALID_CHARS, '').toUpperCase();
}

/** The name in bytes 180-219, trailing zeros and spaces dropped; unprintable bytes read as "·". */
export function presetName(image: ArrayLike<number>): string {
  let end = NAME_LEN;
  while (end > 0) {
    const last = image[NAME_OFFSET + end - 1] ?? 0;
    if (last !== 0 && last !== 32) break;
    end--;
  }
  let name = '';
  for (let i = 0; i < end; i++) {
    const code = image[NAME_OFFSET + i] ?? 0;
    name += code >= 32 && code <= 126 ? String.fromCharCode(code) : MIDDLE_DOT;
  }
  return name;
}

/** A copy of the image with the name in its 40 name bytes: 7-bit codes, zero fill, cut at 40. */
export function withPresetName(image: ArrayLike<number>, name: string): PresetImage {
  const copy = Array.from(image);
  for (let i = 0; i < NAME_LEN; i++) {
    // Indexing by UTF-16 unit: a character outside the BMP takes two bytes, as it takes two places in the text.
    copy[NAME_OFFSET + i] = i < name.length ? name.charCodeAt(i) & 127 : 0;
  }
  return copy;
}

/** The RGB565 colour, high byte first. */
export function presetColor(image: ArrayLike<number>): number {
  return (((image[COLOR_OFFSET] ?? 0) & 255) << 8) | ((image[COLOR_OFFSET + 1] ?? 0) & 255);
}

// The bytes whose default is not 0; every other byte of the default image is 0.
const DEFAULT_BYTES: readonly (readonly [number, number])[] = [
  [0, 63],
  [3, 24],
  [4, 100],
  [8, 50],
  [10, 24],
  [15, 50],
  [17, 127],
  [19, 63],
  [21, 20],
  [22, 63],
  [25, 20],
  [26, 20],
  [29, 20],
  [30, 20],
  [33, 20],
  [34, 20],
  [36, 100],
  [39, 10],
  [41, 10],
  // the three sustains
  [44, 127],
  [48, 127],
  [52, 127],
  // ADSR and ENV cells of the seven matrix destinations: no modulation
  ...[54, 57, 58, 61, 62, 65, 66, 69, 70, 73, 74, 77, 78, 81].map((b) => [b, 63] as const),
  [82, 10],
  [86, 2],
  [88, 127],
  [93, 127],
  // the twelve MAX limits of the controller assignments
  ...[100, 103, 106, 109, 112, 115, 118, 121, 142, 145, 148, 151].map((b) => [b, 127] as const),
  [132, 63],
  [134, 10],
  [135, 20],
  [138, 12],
  [220, 248],
];

/** The built-in default sound, named "default", colour 0xF800; a fresh array each call. */
export function defaultImage(): PresetImage {
  const image = new Array<number>(PRESET_SIZE).fill(0);
  for (const [byte, value] of DEFAULT_BYTES) image[byte] = value;
  return withPresetName(image, 'default');
}
