// An open dialog owns the keyboard. Focus stays inside the topmost one (Tab and
// Shift+Tab go round its controls), no key reaches the page behind it (an arrow key on
// a selector behind Save As once rewrote the pedal's sound), and Escape presses the
// dialog's Cancel. Every `.modal` of the page is such a dialog; its `data-escape` names
// the buttons Escape may press, the first one shown is pressed; a dialog without one
// stays open on Escape.

const FOCUSABLE = 'button, input, select, textarea, a[href], [tabindex]:not([tabindex="-1"])';
const KEY_EVENTS = ['keydown', 'keypress', 'keyup'] as const;

/** Where focus was before the first dialog opened; it goes back there when the last closes. */
let focusBefore: Element | null = null;

function isShown(element: Element): boolean {
  return element.isConnected && element.closest('[hidden]') === null;
}

function stackLevel(dialog: HTMLElement): number {
  const level = Number.parseInt(getComputedStyle(dialog).zIndex, 10);
  return Number.isFinite(level) ? level : 0;
}

/** The dialog on top: the highest layer, and of equal layers the later one in the page. */
export function topDialog(): HTMLElement | null {
  let top: HTMLElement | null = null;
  for (const dialog of document.querySelectorAll<HTMLElement>('.modal')) {
    if (!isShown(dialog)) continue;
    if (top === null || stackLevel(dialog) >= stackLevel(top)) top = dialog;
  }
  return top;
}

function controlsOf(dialog: HTMLElement): HTMLElement[] {
  return [...dialog.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (control) => isShown(control) && !(control as HTMLButtonElement).disabled,
  );
}

function escapeButton(dialog: HTMLElement): HTMLElement | null {
  for (const id of (dialog.dataset.escape ?? '').split(' ')) {
    const button = id === '' ? null : document.getElementById(id);
    if (button && dialog.contains(button) && isShown(button) && !(button as HTMLButtonElement).disabled) return button;
  }
  return null;
}

/** Focus to the dialog's Cancel (the choice that loses nothing), else its first control. */
function focusInto(dialog: HTMLElement): void {
  const target = escapeButton(dialog) ?? controlsOf(dialog)[0];
  if (target) {
    target.focus();
  } else if (document.activeElement instanceof HTMLElement && !dialog.contains(document.activeElement)) {
    document.activeElement.blur();
  }
}

function moveFocus(dialog: HTMLElement, backwards: boolean): void {
  const controls = controlsOf(dialog);
  if (controls.length === 0) return focusInto(dialog);
  const at = controls.indexOf(document.activeElement as HTMLElement);
  const next = at < 0 ? (backwards ? controls.length - 1 : 0) : (at + (backwards ? -1 : 1) + controls.length) % controls.length;
  controls[next]!.focus();
}

function swallow(event: Event): void {
  event.preventDefault();
  event.stopImmediatePropagation();
}

function onKey(event: KeyboardEvent): void {
  const dialog = topDialog();
  if (!dialog) return;
  const inside = event.target instanceof Node && dialog.contains(event.target);
  if (event.key === 'Escape' || event.key === 'Tab') {
    swallow(event);
    if (event.type !== 'keydown') return;
    if (event.key === 'Tab') moveFocus(dialog, event.shiftKey);
    else escapeButton(dialog)?.click();
    return;
  }
  if (!inside) {
    swallow(event);
    focusInto(dialog);
  }
}

// A key pressed inside a dialog does its work there and goes no further: the page's own
// shortcuts listen on the window.
function stopAtDialog(event: Event): void {
  const dialog = topDialog();
  if (dialog && event.currentTarget === dialog) event.stopPropagation();
}

function onFocus(event: FocusEvent): void {
  const dialog = topDialog();
  if (dialog && event.target instanceof Node && !dialog.contains(event.target)) focusInto(dialog);
}

/** A dialog shown takes focus; the last one closed gives it back. */
function onDialogsChanged(): void {
  const dialog = topDialog();
  if (dialog) {
    const active = document.activeElement;
    if (focusBefore === null && active && !active.closest('.modal')) focusBefore = active;
    if (!(active instanceof Node) || !dialog.contains(active)) focusInto(dialog);
    return;
  }
  const back = focusBefore;
  focusBefore = null;
  if (back instanceof HTMLElement && isShown(back)) back.focus();
}

export function bindDialogKeyboard(): void {
  for (const type of KEY_EVENTS) window.addEventListener(type, onKey, true);
  document.addEventListener('focusin', onFocus, true);
  const dialogs = document.querySelectorAll<HTMLElement>('.modal');
  for (const dialog of dialogs) for (const type of KEY_EVENTS) dialog.addEventListener(type, stopAtDialog);
  const watcher = new MutationObserver(onDialogsChanged);
  for (const dialog of dialogs) watcher.observe(dialog, { attributes: true, attributeFilter: ['hidden'] });
}
