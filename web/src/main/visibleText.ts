// Outside text (names from the pedal, file names, comments, error texts) as the page
// shows it: a control character or a mark that turns the writing direction would ring,
// move the cursor or reverse the rest of a row, so each shows as a sign of its own.
// The text itself, stored or sent back, stays as it was; text inputs get it unchanged.

// C0 controls and DEL, C1 controls, the direction marks, embeddings, overrides and
// isolates, and the line and paragraph separators; then the characters that draw
// nothing at all, so "Cle\u200Ban" cannot pass for "Clean": the soft hyphen, the
// combining grapheme joiner, the Hangul fillers, the Khmer inherent vowels, the
// Mongolian selectors, the zero-width space, word joiner and invisible operators, the
// deprecated format characters, the byte-order mark, the annotation characters, the
// musical format characters and the tags. The joiners (U+200C, U+200D) and variation
// selectors stay: emoji and scripts need them.
const HIDDEN_CHARS =
  /[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u2028\u2029\u202a-\u202e\u2066-\u2069\u00ad\u034f\u115f\u1160\u17b4\u17b5\u180b-\u180f\u200b\u2060-\u2064\u206a-\u206f\u3164\ufeff\uffa0\ufff9-\ufffb\u{1d173}-\u{1d17a}\u{e0000}-\u{e007f}]/gu;

const CONTROL_PICTURES = 0x2400;
const DELETE_PICTURE = '\u2421';
const REPLACEMENT = '\ufffd';

function visibleSign(char: string): string {
  const code = char.charCodeAt(0);
  if (code < 0x20) return String.fromCharCode(CONTROL_PICTURES + code);
  if (code === 0x7f) return DELETE_PICTURE;
  return REPLACEMENT;
}

/** The text with each control, direction and invisible character shown as a visible sign: C0 controls as their control pictures (␇, ␛), DEL as ␡, the rest as U+FFFD. */
export function visibleText(text: string): string {
  return text.replace(HIDDEN_CHARS, visibleSign);
}

/** visibleText of each line, for a place that shows line breaks as breaks (the log, dialog messages). */
export function visibleLines(text: string): string {
  return text.split('\n').map(visibleText).join('\n');
}
