import { DICTIONARY } from './dictionary';

export { DICTIONARY };

export type TranslateVars = Readonly<Record<string, unknown>>;

function hasOwnKey(key: string): boolean {
  return Object.prototype.hasOwnProperty.call(DICTIONARY, key);
}

/**
 * The text of `key`, or `key` itself when the dictionary lacks it, so a wrong
 * key shows up on screen instead of an empty place. Members of `vars` fill
 * their "{name}" marks one after another, each on the text the previous ones
 * left; marks without a member stay as they are.
 */
export function translate(key: string, vars?: TranslateVars): string {
  let text = hasOwnKey(key) ? DICTIONARY[key]! : key;
  if (vars) {
    for (const [name, value] of Object.entries(vars)) {
      text = text.split(`{${name}}`).join(String(value));
    }
  }
  return text;
}

/** Puts the dictionary's texts into the static document; runs once at start-up. */
export function applyDictionary(root: ParentNode = document): void {
  for (const el of root.querySelectorAll<HTMLElement>('[data-i18n]')) {
    el.textContent = translate(el.dataset.i18n ?? '');
  }
  for (const el of root.querySelectorAll<HTMLElement>('[data-i18n-title]')) {
    el.title = translate(el.dataset.i18nTitle ?? '');
  }
  for (const el of root.querySelectorAll<HTMLElement>('[data-i18n-ph]')) {
    el.setAttribute('placeholder', translate(el.dataset.i18nPh ?? ''));
  }
}

/** Dates are written the same way on every system. */
export function dateLocale(): string {
  return 'en-US';
}
