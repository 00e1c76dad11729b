import { vi } from 'vitest';

/** jsdom has no ImageData; this one has the same shape. */
export class FakeImageData {
  readonly data: Uint8ClampedArray;
  constructor(
    readonly width: number,
    readonly height: number,
  ) {
    this.data = new Uint8ClampedArray(width * height * 4);
  }
}

export function installImageData(): void {
  vi.stubGlobal('ImageData', FakeImageData);
}

/**
 * A 2D context that keeps its own RGBA pixels and puts images the way a
 * canvas does: at an offset, cut off at the canvas's edges.
 */
export class FakeContext2D {
  readonly pixels: Uint8ClampedArray;
  readonly puts: Array<{ dx: number; dy: number }> = [];

  constructor(
    readonly width: number,
    readonly height: number,
  ) {
    this.pixels = new Uint8ClampedArray(width * height * 4);
  }

  putImageData(image: FakeImageData, dx: number, dy: number): void {
    this.puts.push({ dx, dy });
    for (let y = 0; y < image.height; y++) {
      for (let x = 0; x < image.width; x++) {
        const cx = x + dx;
        const cy = y + dy;
        if (cx < 0 || cy < 0 || cx >= this.width || cy >= this.height) continue;
        const from = (y * image.width + x) * 4;
        this.pixels.set(image.data.subarray(from, from + 4), (cy * this.width + cx) * 4);
      }
    }
  }

  /** [r, g, b, a] of canvas pixel (x, y). */
  rgbaAt(x: number, y: number): number[] {
    const at = (y * this.width + x) * 4;
    return Array.from(this.pixels.subarray(at, at + 4));
  }

  asContext(): CanvasRenderingContext2D {
    return this as unknown as CanvasRenderingContext2D;
  }
}
