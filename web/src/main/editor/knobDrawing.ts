// How a knob looks on its canvas: an arc, a row of dots or a value box around
// a round body with a pointer, in the accent colour of its encoder.
import { iconBit, PLAY_MODE_ICONS } from './playModeIcons';
import { KNOB_DOTS_MAX, type ParamDef } from '../preset/soundParams';

/** Accent colours of the pedal's four encoders, by encoder index. */
const ENC_COLORS: readonly string[] = ['#c4685c', '#c2a24b', '#5fa96c', '#5f8cc7'];
/** The accent of a parameter that no encoder turns. */
const ENC_COLOR_OTHER = '#8b8b96';

const ARC_START = 0.75 * Math.PI;
const ARC_END = 2.25 * Math.PI;
const TOP = 1.5 * Math.PI;
const TRACK = 'rgba(255, 255, 255, 0.13)';
const BODY_FILL = '#26262e';
const OUTLINE = 'rgba(255, 255, 255, 0.16)';
const INK = '#e8e8ec';
const CENTER_TICK = 'rgba(255, 255, 255, 0.45)';
const BOX_FONT = '600 24px Inter, sans-serif';

export function knobAccent(def: ParamDef): string {
  const enc = def.enc;
  if (enc === undefined || !Number.isInteger(enc)) return ENC_COLOR_OTHER;
  return ENC_COLORS[enc] ?? ENC_COLOR_OTHER;
}

/** The number a value box shows: an entry's leading digits (a wave's number), else the value. */
export function valueBoxText(def: ParamDef, value: number): string {
  const digits = /^\d+/.exec(def.enums?.[value] ?? '');
  return digits ? digits[0] : String(value);
}

/** The arc's two ends: a short list spreads its dots over at most half a turn, centred on the top. */
function arcSpan(entries: number): [number, number] {
  if (entries < 2 || entries > 5) return [ARC_START, ARC_END];
  const span = Math.min(((entries - 1) * Math.PI) / 3, Math.PI);
  return [TOP - span / 2, TOP + span / 2];
}

type SliderValue = Pick<HTMLInputElement, 'value' | 'max'>;

/** Draws a knob from its slider's value and maximum. */
export function drawKnob(canvas: HTMLCanvasElement, def: ParamDef, slider: SliderValue): void {
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  const w = canvas.width;
  const h = canvas.height;
  const cx = w / 2;
  const cy = h / 2;
  const arcR = w / 2 - 4;
  const bodyR = arcR - 7;
  const max = Number(slider.max) || 1;
  const value = Number(slider.value) || 0;
  const f = Math.min(1, Math.max(0, value / max));
  const n = def.enums?.length ?? 0;
  const [a0, a1] = arcSpan(n);
  const angle = a0 + (a1 - a0) * f;
  const accent = knobAccent(def);

  ctx.clearRect(0, 0, w, h);
  ctx.lineCap = 'round';

  if (n > KNOB_DOTS_MAX) {
    ctx.beginPath();
    ctx.roundRect(3, h / 2 - 22, w - 6, 44, 8);
    ctx.fillStyle = BODY_FILL;
    ctx.fill();
    ctx.lineWidth = 2;
    ctx.strokeStyle = OUTLINE;
    ctx.stroke();
    ctx.fillStyle = INK;
    ctx.font = BOX_FONT;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.fillText(valueBoxText(def, value), w / 2, h / 2 + 1);
    return;
  }

  if (n > 0) {
    for (let k = 0; k < n; k++) {
      const at = n === 1 ? a0 : a0 + ((a1 - a0) * k) / (n - 1);
      const current = k === value;
      ctx.beginPath();
      ctx.arc(cx + Math.cos(at) * arcR, cy + Math.sin(at) * arcR, current ? 4.5 : 3, 0, 2 * Math.PI);
      ctx.fillStyle = current ? accent : TRACK;
      ctx.fill();
    }
  } else {
    ctx.lineWidth = 4;
    ctx.beginPath();
    ctx.arc(cx, cy, arcR, ARC_START, ARC_END);
    ctx.strokeStyle = TRACK;
    ctx.stroke();
    const from = def.center === undefined ? ARC_START : ARC_START + (1.5 * Math.PI * def.center) / max;
    ctx.beginPath();
    ctx.arc(cx, cy, arcR, Math.min(from, angle), Math.max(from, angle));
    ctx.strokeStyle = accent;
    ctx.stroke();
  }

  if (def.center !== undefined) {
    const at = ARC_START + (1.5 * Math.PI * def.center) / max;
    ctx.lineWidth = 2;
    ctx.strokeStyle = CENTER_TICK;
    ctx.beginPath();
    ctx.moveTo(cx + Math.cos(at) * (bodyR + 3), cy + Math.sin(at) * (bodyR + 3));
    ctx.lineTo(cx + Math.cos(at) * (w / 2), cy + Math.sin(at) * (w / 2));
    ctx.stroke();
  }

  ctx.beginPath();
  ctx.arc(cx, cy, bodyR, 0, 2 * Math.PI);
  ctx.fillStyle = BODY_FILL;
  ctx.fill();
  ctx.lineWidth = 2;
  ctx.strokeStyle = OUTLINE;
  ctx.stroke();

  const dx = Math.cos(angle);
  const dy = Math.sin(angle);
  if (n > 0) {
    ctx.beginPath();
    ctx.arc(cx + dx * (bodyR - 7), cy + dy * (bodyR - 7), 4.5, 0, 2 * Math.PI);
    ctx.fillStyle = INK;
    ctx.fill();
  } else {
    ctx.lineWidth = 4;
    ctx.strokeStyle = INK;
    ctx.beginPath();
    ctx.moveTo(cx + dx * bodyR * 0.35, cy + dy * bodyR * 0.35);
    ctx.lineTo(cx + dx * (bodyR - 3), cy + dy * (bodyR - 3));
    ctx.stroke();
  }
}

/** Draws the icon of a PLAY value; a value without an icon leaves the canvas as it is. */
export function drawPlayModeIcon(canvas: HTMLCanvasElement, value: number): void {
  const icon = PLAY_MODE_ICONS[value];
  if (!icon) return;
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  ctx.fillStyle = INK;
  for (let y = 0; y < icon.h; y++) {
    for (let x = 0; x < icon.w; x++) if (iconBit(icon, x, y)) ctx.fillRect(x + icon.xOff, y, 1, 1);
  }
}
