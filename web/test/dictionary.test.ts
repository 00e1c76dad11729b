import { beforeEach, describe, expect, it } from 'vitest';
import { DICTIONARY, applyDictionary, dateLocale, translate } from '../src/i18n';
import { el, INDEX_HTML, loadPage } from './support';

const PLACEHOLDER_NAMES = new Set([
  'n',
  'file',
  'cap',
  'can',
  'mount',
  'label',
  'name',
  'v',
  'cur',
  'bank',
  'fs',
  'date',
  'slot',
  'detail',
  'note',
  'names',
  'ok',
  'err',
  'total',
]);

function keysUsedByMarkup(): Array<{ attr: string; key: string }> {
  const doc = new DOMParser().parseFromString(INDEX_HTML, 'text/html');
  const used: Array<{ attr: string; key: string }> = [];
  for (const attr of ['data-i18n', 'data-i18n-title', 'data-i18n-ph']) {
    for (const node of doc.querySelectorAll(`[${attr}]`)) {
      used.push({ attr, key: node.getAttribute(attr) ?? '' });
    }
  }
  return used;
}

describe('the dictionary', () => {
  it('holds 183 dotted keys whose marks use only the known placeholder names', () => {
    const keys = Object.keys(DICTIONARY);
    expect(keys).toHaveLength(183);
    for (const key of keys) {
      expect(key).toMatch(/^[a-z]+\.[a-z0-9_.]+$/);
      for (const [, name] of DICTIONARY[key]!.matchAll(/\{([^}]*)\}/g)) {
        expect(PLACEHOLDER_NAMES, `${key} uses {${name}}`).toContain(name);
      }
    }
  });

  it('has every key the markup uses', () => {
    const used = keysUsedByMarkup();
    expect(used.length).toBeGreaterThan(40);
    const missing = used.filter(({ key }) => !(key in DICTIONARY));
    expect(missing).toEqual([]);
  });

  it('matches the static fallback texts of the document', () => {
    const doc = new DOMParser().parseFromString(INDEX_HTML, 'text/html');
    for (const node of doc.querySelectorAll<HTMLElement>('[data-i18n]')) {
      expect(node.children, `#${node.id} must hold only its text`).toHaveLength(0);
      expect(node.textContent, node.dataset.i18n).toBe(DICTIONARY[node.dataset.i18n!]);
    }
    for (const node of doc.querySelectorAll<HTMLElement>('[data-i18n-ph]')) {
      expect(node.getAttribute('placeholder')).toBe(DICTIONARY[node.dataset.i18nPh!]);
    }
  });

  it('keeps the typographic characters and the one line break', () => {
    expect(DICTIONARY['hdr.dirty']).toBe('\u25CF unsaved');
    expect(DICTIONARY['dlg.overwrite_lib']).toBe('Overwrite \u201C{file}\u201D?');
    expect(DICTIONARY['busy.eject']).toBe('Ejecting\u2026');
    expect(DICTIONARY['sto.done.title']).toContain(' \u2192 ');
    expect(DICTIONARY['dlg.connect_failed']).toBe("Couldn't connect to VESPARO.\n{err}");
    expect(DICTIONARY['restore.file_missing']).toBe(' (file missing)');
    expect(DICTIONARY['restore.done_failed']).toBe(', {n} failed');
  });

  it('names in the site link tooltip the address the link opens', () => {
    loadPage();
    const host = new URL(el<HTMLAnchorElement>('nav-site').href).host;
    expect(DICTIONARY['nav.site.title']).toBe(`Open ${host} in your browser`);
    expect(el('nav-site').textContent).toContain(host.toUpperCase());
  });
});

describe('translate', () => {
  it.each([
    ['a known key', 'nav.edit.title', undefined, 'Sound editing'],
    ['a missing key comes back unchanged', 'no.such.key', undefined, 'no.such.key'],
    ['a missing key still gets its marks filled', 'x {n} y', { n: 3 }, 'x 3 y'],
    ['numbers in plain decimal', 'restore.done_one', { n: 5, name: 'LEAD' }, 'Restored slot 5 \u201CLEAD\u201D'],
    ['a mark without a value stays', 'edit.staged', undefined, '\u25CF {n} pending'],
    ['members without a mark are ignored', 'lib.items', { n: 7, file: 'x' }, '7 items'],
    ['the same mark twice is filled twice', '{n} and {n}', { n: 'a' }, 'a and a'],
    [
      'a value carrying a later mark is filled too',
      'dlg.switch_unsaved',
      { n: '{name}', name: 'PAD' },
      'You have unsaved edits. Switch to PAD \u201CPAD\u201D?',
    ],
    [
      'a value carrying an earlier mark stays',
      'dlg.switch_unsaved',
      { name: '{n}', n: 4 },
      'You have unsaved edits. Switch to 4 \u201C4\u201D?',
    ],
    [
      'the line break survives filling',
      'dlg.connect_failed',
      { err: 'not connected' },
      "Couldn't connect to VESPARO.\nnot connected",
    ],
    ['prototype names are not keys', 'constructor', undefined, 'constructor'],
  ])('%s', (_case, key, vars, expected) => {
    expect(translate(key, vars)).toBe(expected);
  });
});

describe('applyDictionary', () => {
  beforeEach(loadPage);

  it('fills texts, tooltips and placeholders, including those on hidden pages', () => {
    for (const node of document.querySelectorAll<HTMLElement>('[data-i18n]')) node.textContent = '';
    applyDictionary();
    expect(el('hdr-dirty').textContent).toBe('\u25CF unsaved');
    expect(el('hid-storage').title).toBe(DICTIONARY['sto.switch.title']);
    expect(el('hid-storage-fw').title).toBe(DICTIONARY['sto.switch.title']);
    expect(el('nav-library').title).toBe(DICTIONARY['nav.library.title']);
    expect(el('hdr-name').title).toBe(DICTIONARY['hdr.name.title']);
    expect(el('lib-search').getAttribute('placeholder')).toBe('Search');
    expect(el('info-body').textContent).toBe('Select a slot or a library preset');
  });

  it('shows a missing key itself and replaces the whole content', () => {
    document.body.innerHTML =
      '<p id="a" data-i18n="nope.text"><b>old</b> text</p>' +
      '<button id="b" data-i18n-title="nope.title">x</button>' +
      '<input id="c" data-i18n-ph="nope.ph" placeholder="old">';
    applyDictionary();
    expect(el('a').innerHTML).toBe('nope.text');
    expect(el('b').title).toBe('nope.title');
    expect(el('c').getAttribute('placeholder')).toBe('nope.ph');
  });
});

describe('dateLocale', () => {
  it('is en-US whatever the system says', () => {
    expect(dateLocale()).toBe('en-US');
  });
});
