import { describe, expect, it } from 'vitest';
import { visibleText } from '../src/main/visibleText';
import { cellText, quotedName, rowName } from '../src/main/preset/slotMeta';

describe('visibleText', () => {
  it.each([
    ['plain text stays', 'LEAD 2 \u00e4\u00df \u6f22\u5b57 \u{1f3b8}', 'LEAD 2 \u00e4\u00df \u6f22\u5b57 \u{1f3b8}'],
    ['NUL, BEL, ESC, tab, line feed, carriage return', 'a\u0000\u0007\u001b\t\n\rb', 'a\u2400\u2407\u241b\u2409\u240a\u240db'],
    ['the last C0 control and DEL', '\u001f\u007f', '\u241f\u2421'],
    ['C1 controls, their first and last', '\u0080x\u009f', '\ufffdx\ufffd'],
    [
      'right-to-left and left-to-right overrides and embeddings',
      '\u202aA\u202bB\u202cC\u202dD\u202eE',
      '\ufffdA\ufffdB\ufffdC\ufffdD\ufffdE',
    ],
    ['isolates', '\u2066a\u2067b\u2068c\u2069', '\ufffda\ufffdb\ufffdc\ufffd'],
    ['direction marks', '\u200e\u200f\u061c', '\ufffd\ufffd\ufffd'],
    ['line and paragraph separators', 'a\u2028b\u2029c', 'a\ufffdb\ufffdc'],
    ['neighbours of the ranges stay', '\u00a0\u200d\u2027\u202f\u2065\u2070', '\u00a0\u200d\u2027\u202f\u2065\u2070'],
    [
      'characters that draw nothing: zero-width space, byte-order mark, word joiner, soft hyphen',
      'Cle\u200ban\ufeff\u2060\u00ad',
      'Cle\ufffdan\ufffd\ufffd\ufffd',
    ],
    ['the tags, first and last, each as one sign', 'a\u{e0000}b\u{e0041}\u{e007f}c', 'a\ufffdb\ufffd\ufffdc'],
    [
      'the Hangul filler, a deprecated format character, the annotation characters',
      '\u3164\u206e\ufff9\ufffa\ufffb',
      '\ufffd\ufffd\ufffd\ufffd\ufffd',
    ],
    [
      'the joiners and variation selectors of emoji stay',
      '\u{1f469}\u200d\u{1f3a4} \u2764\ufe0f \u0915\u094d\u200c',
      '\u{1f469}\u200d\u{1f3a4} \u2764\ufe0f \u0915\u094d\u200c',
    ],
  ])('%s', (_label, text, shown) => {
    expect(visibleText(text)).toBe(shown);
  });

  it('is what the slot rows, sentences and cells show of a name', () => {
    const meta = { slot: 5, exists: true, name: 'EVIL\u202eSAB\u0007', color: 0 };
    expect(rowName(meta)).toBe('EVIL\ufffdSAB\u2407');
    expect(quotedName(meta)).toBe('EVIL\ufffdSAB\u2407');
    expect(cellText(5, meta)).toBe('005 EVIL\ufffdSAB\u2407');
    expect(meta.name).toBe('EVIL\u202eSAB\u0007');
  });
});
