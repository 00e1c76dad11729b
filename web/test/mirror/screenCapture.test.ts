import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeContext2D, installImageData } from './fakeCanvas';
import { el, FakeBridge, flushPromises, loadPage, logLines } from '../support';

type Capture = typeof import('../../src/mirror/screenCapture');

let bridge: FakeBridge;
let capture: Capture;
let ctx: FakeContext2D;

/** A whole screen of one RGB565 value, high byte first. */
const screen = (hi: number, lo: number): number[] => Array.from({ length: 32768 }, (_, i) => (i % 2 ? lo : hi));
const PNG_BYTES = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3];

beforeEach(async () => {
  vi.resetModules();
  installImageData();
  loadPage();
  bridge = new FakeBridge().install();
  ctx = new FakeContext2D(128, 128);
  vi.spyOn(el<HTMLCanvasElement>('cap-canvas'), 'getContext').mockReturnValue(ctx.asContext());
  const startup = await import('../../src/main/startup');
  capture = await import('../../src/mirror/screenCapture');
  startup.onDomReady();
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  delete window.__VESPARO_BRIDGE__;
});

describe('screen capture', () => {
  it('draws the pedal’s 32,768 bytes in plain colours and says how long it took', async () => {
    let answer: (bytes: number[]) => void = () => {};
    bridge.answers.set('screen_capture', () => new Promise((resolve) => (answer = resolve)));
    const clock = vi.spyOn(performance, 'now').mockReturnValue(1000);
    el('screen-capture').click();
    expect(el('screen-capture-status').textContent).toBe("capturing… (the pedal's screen stands still for about 0.6 s)");
    clock.mockReturnValue(1612.6);
    answer(screen(0x07, 0xe0));
    await flushPromises();
    expect(el('screen-capture-status').textContent).toBe('OK (613ms)');
    expect(logLines()[0]).toBe('SCREEN_CAPTURE OK  32KB / 565 chunks in 613ms');
    // Pure green as stored, where the mirror would show 0, 226, 0.
    expect([ctx.rgbaAt(0, 0), ctx.rgbaAt(127, 127)]).toEqual([
      [0, 255, 0, 255],
      [0, 255, 0, 255],
    ]);
    expect(capture.screenCapture.captureReady).toBe(true);
  });

  it('reads the bytes row by row from the top left, high byte first', async () => {
    const bytes = new Array<number>(32768).fill(0);
    bytes[2 * (1 * 128 + 2)] = 0xf8; // (2, 1) red
    bytes[2 * (127 * 128 + 0) + 1] = 0x1f; // (0, 127) blue
    bridge.answers.set('screen_capture', async () => bytes);
    await capture.captureScreen();
    expect([ctx.rgbaAt(2, 1), ctx.rgbaAt(0, 127), ctx.rgbaAt(1, 2)]).toEqual([
      [255, 0, 0, 255],
      [0, 0, 255, 255],
      [0, 0, 0, 255],
    ]);
  });

  it.each([
    ['the pedal’s error', async () => Promise.reject('not connected'), 'not connected'],
    ['a short screen', async () => screen(1, 2).slice(0, 100), 'the capture holds 100 bytes, not 32768'],
    ['a long screen', async () => [...screen(1, 2), 0], 'the capture holds 32769 bytes, not 32768'],
    ['no bytes at all', async () => null, 'the capture holds no bytes'],
  ])('fails on %s and keeps the last picture', async (_, reply, error) => {
    bridge.answers.set('screen_capture', async () => screen(0xff, 0xff));
    await capture.captureScreen();
    bridge.answers.set('screen_capture', reply);
    await capture.captureScreen();
    expect(el('screen-capture-status').textContent).toBe('failed');
    expect(logLines()[0]).toBe(`screen_capture failed: ${error}`);
    expect(ctx.rgbaAt(5, 5)).toEqual([255, 255, 255, 255]);
    expect(capture.screenCapture.captureReady).toBe(true);
  });
});

describe('Save PNG', () => {
  function pngEncoder(bytes: number[] | null): void {
    vi.spyOn(el<HTMLCanvasElement>('cap-canvas'), 'toBlob').mockImplementation((done) =>
      done(bytes ? ({ arrayBuffer: async () => new Uint8Array(bytes).buffer } as Blob) : null),
    );
  }

  it('asks for a capture first and sends nothing before one', async () => {
    el('screen-save').click();
    await flushPromises();
    expect(logLines()).toEqual(['save capture: run Screen capture first']);
    expect(bridge.calls.filter((c) => c.command === 'save_capture_png')).toEqual([]);
  });

  it('saves the canvas as PNG under the local date and time', async () => {
    bridge.answers.set('screen_capture', async () => screen(0, 0));
    bridge.answers.set('save_capture_png', async () => '/home/u/Downloads/oledcap_20250305_070409.png');
    await capture.captureScreen();
    pngEncoder(PNG_BYTES);
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2025, 2, 5, 7, 4, 9));
    await capture.saveCapturePng();
    expect(bridge.calls.at(-1)).toEqual({
      command: 'save_capture_png',
      args: { png: PNG_BYTES, name: '20250305_070409' },
    });
    expect(logLines()[0]).toBe('SAVE capture → /home/u/Downloads/oledcap_20250305_070409.png');
    expect(el('screen-capture-status').textContent).toBe('saved → /home/u/Downloads/oledcap_20250305_070409.png');
  });

  it.each([
    [new Date(2025, 2, 5, 7, 4, 9), '20250305_070409'],
    [new Date(2026, 11, 31, 23, 59, 58), '20261231_235958'],
    [new Date(2027, 0, 1, 0, 0, 0), '20270101_000000'],
  ])('stamps %s as %s', (at, stamp) => {
    expect(capture.captureStamp(at)).toBe(stamp);
  });

  const saved = async (): Promise<unknown> => '';
  const refused = (): Promise<unknown> => Promise.reject('not a PNG (bad signature)');
  const unwritable = (): Promise<unknown> => Promise.reject('write failed: Permission denied (os error 13)');
  it.each([
    ['the encoder yields nothing', null, saved, 'canvas.toBlob failed'],
    ['the back end refuses', PNG_BYTES, refused, 'not a PNG (bad signature)'],
    ['the file cannot be written', PNG_BYTES, unwritable, 'write failed: Permission denied (os error 13)'],
  ])('shows and logs the failure when %s, never the capture’s OK', async (_, png, answer, error) => {
    bridge.answers.set('screen_capture', async () => screen(0, 0));
    bridge.answers.set('save_capture_png', answer);
    await capture.captureScreen();
    pngEncoder(png);
    await capture.saveCapturePng();
    expect(logLines()[0]).toBe(`save capture failed: ${error}`);
    expect(el('screen-capture-status').textContent).toBe(`save failed: ${error}`);
  });
});
