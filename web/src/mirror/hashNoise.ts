// The pedal's integer noise: 32-bit wrapping arithmetic throughout, so the
// products must use Math.imul (a plain multiply loses the low bits).

/** A value in (−1, 1] for the lattice point (x, y). */
export function hashNoise(x: number, y: number): number {
  let n = (x + Math.imul(57, y)) | 0;
  n = (n << 13) ^ n;
  const a = (Math.imul(Math.imul(n, n), 15731) + 789221) | 0;
  return 1 - ((Math.imul(n, a) + 1376312589) & 0x7fffffff) / 1073741824;
}
