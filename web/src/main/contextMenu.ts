const TEXT_INPUT_TYPES = new Set(['text', 'search', 'number']);

function isTextField(el: Element): boolean {
  if (el instanceof HTMLTextAreaElement) return true;
  if (el.hasAttribute('contenteditable')) return true;
  if (el instanceof HTMLInputElement) {
    const type = el.getAttribute('type');
    return type === null || TEXT_INPUT_TYPES.has(type.toLowerCase());
  }
  return false;
}

/** Whether the web view's own menu (cut, copy, paste) may open for this target. */
export function allowsContextMenu(target: EventTarget | null): boolean {
  for (let el = target instanceof Element ? target : null; el; el = el.parentElement) {
    if (isTextField(el)) return true;
  }
  return false;
}

/** The default context menu opens only in text fields. */
export function installContextMenuRule(): void {
  document.addEventListener('contextmenu', (event) => {
    if (!allowsContextMenu(event.target)) event.preventDefault();
  });
}
