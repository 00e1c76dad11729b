// The developer drawer's screen capture: the pedal's own screen read back
// (not the mirror's redrawing), shown at double size without colour
// emulation, and saved as a PNG file into Downloads.

import { invoke } from '../main/bridge';
import { byId, onClick } from '../main/dom';
import { logEvent } from '../main/eventLog';
import { joinStartup } from '../main/startup';
import { rgb565ToRgbRaw } from '../main/oledColor';
import { SCREEN_H, SCREEN_W } from './oledFrame';

/** 128 × 128 pixels of big-endian RGB565. */
export const CAPTURE_BYTES = SCREEN_W * SCREEN_H * 2;

export const screenCapture = {
  /** A capture has reached the canvas; a later failed capture still leaves it to save. */
  captureReady: false,
};

function setStatus(text: string): void {
  const status = byId('screen-capture-status');
  if (status) status.textContent = text;
}

function captureCanvas(): HTMLCanvasElement | null {
  const canvas = byId('cap-canvas');
  return canvas instanceof HTMLCanvasElement ? canvas : null;
}

const errorText = (error: unknown): string => (error instanceof Error ? error.message : String(error));

/** The capture's bytes, or an error text when the answer is not a whole screen. */
function screenBytes(answer: unknown): Uint8Array | string {
  if (!Array.isArray(answer) && !(answer instanceof Uint8Array)) return 'the capture holds no bytes';
  if (answer.length !== CAPTURE_BYTES) return `the capture holds ${answer.length} bytes, not ${CAPTURE_BYTES}`;
  return Uint8Array.from(answer as ArrayLike<number>);
}

function drawCapture(bytes: Uint8Array): void {
  const ctx = captureCanvas()?.getContext('2d');
  if (!ctx) return;
  const image = new ImageData(SCREEN_W, SCREEN_H);
  for (let i = 0; i < SCREEN_W * SCREEN_H; i++) {
    const [r, g, b] = rgb565ToRgbRaw(bytes[2 * i] * 256 + bytes[2 * i + 1]);
    image.data.set([r, g, b, 255], 4 * i);
  }
  ctx.putImageData(image, 0, 0);
  screenCapture.captureReady = true;
}

export async function captureScreen(): Promise<void> {
  setStatus("capturing… (the pedal's screen stands still for about 0.6 s)");
  const started = performance.now();
  try {
    const bytes = screenBytes(await invoke('screen_capture'));
    if (typeof bytes === 'string') throw bytes;
    const ms = Math.round(performance.now() - started);
    drawCapture(bytes);
    setStatus(`OK (${ms}ms)`);
    logEvent(`SCREEN_CAPTURE OK  32KB / 565 chunks in ${ms}ms`);
  } catch (error) {
    setStatus('failed');
    logEvent(`screen_capture failed: ${errorText(error)}`);
  }
}

const twoDigits = (n: number): string => String(n).padStart(2, '0');

/** Local date and time as 20250305_070409. */
export function captureStamp(at: Date): string {
  const date = `${String(at.getFullYear()).padStart(4, '0')}${twoDigits(at.getMonth() + 1)}${twoDigits(at.getDate())}`;
  return `${date}_${twoDigits(at.getHours())}${twoDigits(at.getMinutes())}${twoDigits(at.getSeconds())}`;
}

function encodePng(canvas: HTMLCanvasElement): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => {
      if (!blob) {
        reject(new Error('canvas.toBlob failed'));
        return;
      }
      blob.arrayBuffer().then((buffer) => resolve(new Uint8Array(buffer)), reject);
    }, 'image/png');
  });
}

export async function saveCapturePng(): Promise<void> {
  const canvas = captureCanvas();
  if (!canvas || !screenCapture.captureReady) {
    logEvent('save capture: run Screen capture first');
    return;
  }
  try {
    // The canvas holds the plain colours, as the pedal stores them.
    const png = await encodePng(canvas);
    const path = await invoke<string>('save_capture_png', { png: Array.from(png), name: captureStamp(new Date()) });
    logEvent(`SAVE capture → ${path}`);
    setStatus(`saved \u2192 ${path}`);
  } catch (error) {
    logEvent(`save capture failed: ${errorText(error)}`);
    setStatus(`save failed: ${errorText(error)}`);
  }
}

joinStartup({
  name: 'screen-capture',
  phase: 'wire',
  place: 300,
  run: () => {
    onClick('screen-capture', () => void captureScreen());
    onClick('screen-save', () => void saveCapturePng());
  },
});
