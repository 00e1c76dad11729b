import { vi } from 'vitest';

export interface Stroke {
  style: string;
  width: number;
  join: string;
  /** Each sub-path's points, in order. */
  paths: Array<Array<[number, number]>>;
}

/** A 2D context that records what is drawn on it, as strokes, rectangles and texts. */
export class RecordingContext2D {
  strokeStyle = '';
  fillStyle = '';
  lineWidth = 1;
  lineJoin = 'miter';
  font = '';
  textAlign = '';
  textBaseline = '';
  readonly strokes: Stroke[] = [];
  readonly rects: Array<{ style: string; x: number; y: number; w: number; h: number }> = [];
  readonly texts: Array<{ text: string; x: number; y: number; style: string; font: string; align: string; baseline: string }> =
    [];
  clears = 0;
  private paths: Array<Array<[number, number]>> = [];

  clearRect(): void {
    this.clears++;
    this.strokes.length = 0;
    this.rects.length = 0;
    this.texts.length = 0;
  }
  beginPath(): void {
    this.paths = [];
  }
  moveTo(x: number, y: number): void {
    this.paths.push([[x, y]]);
  }
  lineTo(x: number, y: number): void {
    this.paths[this.paths.length - 1].push([x, y]);
  }
  stroke(): void {
    this.strokes.push({ style: this.strokeStyle, width: this.lineWidth, join: this.lineJoin, paths: this.paths });
  }
  fillRect(x: number, y: number, w: number, h: number): void {
    this.rects.push({ style: this.fillStyle, x, y, w, h });
  }
  fillText(text: string, x: number, y: number): void {
    this.texts.push({ text, x, y, style: this.fillStyle, font: this.font, align: this.textAlign, baseline: this.textBaseline });
  }
  /** Nothing drawn since the last clear. */
  get blank(): boolean {
    return this.strokes.length + this.rects.length + this.texts.length === 0;
  }
  asContext(): CanvasRenderingContext2D {
    return this as unknown as CanvasRenderingContext2D;
  }
}

/** A canvas with a recording context, and optionally its caption element, put into the page. */
export function addRecordedCanvas(id: string, width: number, height: number, caption = true): RecordingContext2D {
  const canvas = document.createElement('canvas');
  canvas.id = id;
  canvas.width = width;
  canvas.height = height;
  if (caption) {
    const label = document.createElement('div');
    label.className = 'canvas-caption';
    label.dataset.captionFor = id;
    document.body.append(label);
  }
  document.body.append(canvas);
  const ctx = new RecordingContext2D();
  vi.spyOn(canvas, 'getContext').mockReturnValue(ctx.asContext());
  return ctx;
}
