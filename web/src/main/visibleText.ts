// Outside text (names from the pedal, file names, comments, error texts) as the page
// shows it: a control character or a mark that turns the writing direction would ring,
// move the cursor or reverse the rest of a row, so each shows as a sign of its own.
// The text itself, stored or sent back, stays as it was; text inputs get it unchanged.

// C0 controls and DEL, C1 controls, the direction marks, embeddings, overrides and
// isolates, and the line and paragraph separators.
const HIDDEN_CHARS = /[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u2028\u2029\u202a-\u202e\u2066-\u2069]/g;

const CONTROL_PICTURES = 0x2400;
const DELETE_PICTURE = '\u2421';
const REPLACEMENT = '\ufffd';

function visibleSign(char: string): string {
  const code = char.charCodeAt(0);
  if (code < 0x20) return String.fromCharCode(CONTROL_PICTURES + code);
  if (code === 0x7f) return DELETE_PICTURE;
  return REPLACEMENT;
}

/** The text with each control and direction character shown as a visible sign: C0 controls as their control pictures (␇, ␛), DEL as ␡, the rest as U+FFFD. */
export function visibleText(text: string): string {
  return text.replace(HIDDEN_CHARS, visibleSign);
}

/** visibleText of each line, for a place that shows line breaks as breaks (the log, dialog messages). */
export function visibleLines(text: string): string {
  return text.split('\n').map(visibleText).join('\n');
}
