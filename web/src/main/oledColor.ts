// How the pedal's OLED panel shows an RGB565 value, and the colour blend the
// mirror drawings use. One table read per pixel turns a mirrored frame into
// screen colours that look like the pedal; the page's colour chips read the
// same table, so they match the mirror.

export interface OledCalibration {
  /** When false the table holds the plain 5/6/5 scaling. */
  enabled: boolean;
  /** Turns a channel's fraction of full scale into panel light. */
  devGamma: number;
  /** Share of the blue light that shows up in green. */
  leak: number;
  wbR: number;
  wbG: number;
  wbB: number;
  /** Saturation about the luma; 1 leaves colours alone. */
  sat: number;
}

export const OLED_CAL_DEFAULTS: Readonly<OledCalibration> = Object.freeze({
  enabled: true,
  devGamma: 1.8,
  leak: 0.3,
  wbR: 1,
  wbG: 1,
  wbB: 1,
  sat: 1,
});

/** The settings the table is built from; nothing in the page changes them. */
export const oledCal: OledCalibration = { ...OLED_CAL_DEFAULTS };

/**
 * Display colour of every RGB565 value: red in bits 0-7, green 8-15, blue
 * 16-23, 255 in 24-31, so a run of words is an RGBA pixel buffer on a
 * little-endian machine.
 */
export const OLED_LUT = new Uint32Array(65536);

const SCREEN_GAMMA = 1 / 2.2;

const red5 = (v: number): number => (v >> 11) & 31;
const green6 = (v: number): number => (v >> 5) & 63;
const blue5 = (v: number): number => v & 31;

const packRgba = (r: number, g: number, b: number): number => (255 * 16777216 + b * 65536 + g * 256 + r) >>> 0;

const plainScale = (v: number): [number, number, number] => [
  Math.round((red5(v) * 255) / 31),
  Math.round((green6(v) * 255) / 63),
  Math.round((blue5(v) * 255) / 31),
];

const toScreen = (c: number): number => Math.round(Math.min(1, Math.max(0, c)) ** SCREEN_GAMMA * 255);

export function buildOledLut(): void {
  const cal = oledCal;
  const lin5 = Array.from({ length: 32 }, (_, n) => (n / 31) ** cal.devGamma);
  const lin6 = Array.from({ length: 64 }, (_, n) => (n / 63) ** cal.devGamma);
  for (let v = 0; v < 65536; v++) {
    if (!cal.enabled) {
      const [r, g, b] = plainScale(v);
      OLED_LUT[v] = packRgba(r, g, b);
      continue;
    }
    let r = lin5[red5(v)] * cal.wbR;
    let g = lin6[green6(v)] * cal.wbG;
    let b = lin5[blue5(v)] * cal.wbB;
    g = (g + cal.leak * b) / (1 + cal.leak);
    if (cal.sat !== 1) {
      const y = 0.299 * r + 0.587 * g + 0.114 * b;
      r = y + (r - y) * cal.sat;
      g = y + (g - y) * cal.sat;
      b = y + (b - y) * cal.sat;
    }
    OLED_LUT[v] = packRgba(toScreen(r), toScreen(g), toScreen(b));
  }
}

buildOledLut();

/** [r, g, b] 0-255 as the pedal's screen shows the colour; only the low 16 bits count. */
export function rgb565ToRgb(v: number): [number, number, number] {
  const word = OLED_LUT[v & 65535];
  return [word & 255, (word >>> 8) & 255, (word >>> 16) & 255];
}

/** [r, g, b] 0-255 by plain scaling of the 5/6/5 channels, as a capture file holds them. */
export function rgb565ToRgbRaw(v: number): [number, number, number] {
  return plainScale(v & 65535);
}

/** Colour a moved towards colour b by f (clamped to 0..1), each channel truncated on its own scale. */
export function mix565(a: number, b: number, f: number): number {
  const t = f >= 1 ? 1 : f > 0 ? f : 0; // NaN counts as 0
  const channel = (from: number, to: number): number => Math.trunc(from + (to - from) * t);
  return channel(red5(a), red5(b)) * 2048 + channel(green6(a), green6(b)) * 32 + channel(blue5(a), blue5(b));
}
