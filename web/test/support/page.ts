import indexHtml from '../../index.html?raw';

export const INDEX_HTML: string = indexHtml;

/** Puts the real document's body into jsdom (scripts are not run). */
export function loadPage(): void {
  const parsed = new DOMParser().parseFromString(INDEX_HTML, 'text/html');
  document.documentElement.lang = parsed.documentElement.lang;
  document.body.innerHTML = parsed.body.innerHTML;
  window.localStorage.clear();
}

export function el<T extends HTMLElement = HTMLElement>(id: string): T {
  const found = document.getElementById(id);
  if (!found) throw new Error(`no #${id} in the page`);
  return found as T;
}

export function button(id: string): HTMLButtonElement {
  return el<HTMLButtonElement>(id);
}

/** An element's text, or '' when the page has no such element. */
export function text(id: string): string {
  return document.getElementById(id)?.textContent ?? '';
}

/** Whether the shared question dialog is open. */
export function dialogShown(): boolean {
  return !el('confirm-modal').hidden;
}
