/** The first element that matches the selector, or null. */
export function qs<T extends Element = HTMLElement>(selector: string): T | null {
  return document.querySelector<T>(selector);
}

/** The element with this id, or null. */
export function byId<T extends HTMLElement = HTMLElement>(id: string): T | null {
  return document.getElementById(id) as T | null;
}

/** Registers a click handler on the element with this id when it exists. */
export function onClick(id: string, handler: (event: MouseEvent) => void): void {
  byId(id)?.addEventListener('click', handler);
}

/** Closes a modal on a click on its backdrop (the modal element itself), not on its content. */
export function closeOnBackdrop(id: string, close: () => void): void {
  const modal = byId(id);
  modal?.addEventListener('click', (event) => {
    if (event.target === modal) close();
  });
}

/** Makes this row the one selected row of its table. */
export function selectRow(row: HTMLTableRowElement): void {
  row.parentElement?.querySelector('tr.selected')?.classList.remove('selected');
  row.classList.add('selected');
}
