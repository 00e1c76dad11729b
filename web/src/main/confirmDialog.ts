import { byId, closeOnBackdrop } from './dom';
import { openUrl } from './bridge';
import { clearNotice, failureText, showNotice } from './notice';
import { visibleLines } from './visibleText';

/** The maker's page that offers the pedal's firmware update images. */
export const FIRMWARE_UPDATE_PAGE_URL = 'https://tornwick.com/pages/update_vesparo';

export interface ConfirmAlternative {
  label: string;
  onAlt: () => void;
}

export interface NoticeLink {
  label: string;
  url: string;
}

let confirmOnOk: (() => void) | null = null;
let confirmOnAlt: (() => void) | null = null;
let confirmOnDismiss: (() => void) | null = null;

interface ConfirmElements {
  modal: HTMLElement;
  msg: HTMLElement;
  cancel: HTMLElement;
  alt: HTMLElement;
  ok: HTMLElement;
}

function confirmElements(): ConfirmElements | null {
  const modal = byId('confirm-modal');
  const msg = byId('confirm-msg');
  const cancel = byId('confirm-cancel');
  const alt = byId('confirm-alt');
  const ok = byId('confirm-ok');
  if (!modal || !msg || !cancel || !alt || !ok) return null;
  return { modal, msg, cancel, alt, ok };
}

/**
 * Opens the one confirmation dialog: the message, an OK button with the given
 * label running `onOk`, Cancel, and optionally a third choice. A two-way
 * question ends with the emphasised OK at the right; a three-way choice is
 * OK, alternative, Cancel with Cancel emphasised. Opening it again replaces
 * the texts and callbacks. `onDismiss` runs when the question goes unanswered
 * by OK or the alternative: Cancel, Escape, the backdrop, or another question
 * or a close taking its place.
 */
export function openConfirm(
  message: string,
  okLabel: string,
  onOk: () => void,
  alternative?: ConfirmAlternative,
  onDismiss?: () => void,
): void {
  const el = confirmElements();
  if (!el) return;
  takeDismiss()?.();
  confirmOnDismiss = onDismiss ?? null;
  el.cancel.hidden = false;
  el.msg.textContent = visibleLines(message);
  el.ok.textContent = okLabel;
  confirmOnOk = onOk;

  el.alt.hidden = !alternative;
  el.alt.textContent = alternative ? alternative.label : '';
  confirmOnAlt = alternative ? alternative.onAlt : null;

  const footer = el.ok.parentElement;
  if (footer) {
    const order = alternative ? [el.ok, el.alt, el.cancel] : [el.cancel, el.alt, el.ok];
    for (const button of order) footer.appendChild(button);
  }
  el.modal.classList.toggle('choice', !!alternative);
  el.modal.hidden = false;
}

/**
 * Opens the dialog as a notice with the single button "OK"; an optional link
 * button left of it opens the address in the browser and closes the notice.
 */
export function noticeDialog(message: string, link?: NoticeLink): void {
  const el = confirmElements();
  if (!el) return;
  openConfirm(message, 'OK', () => {});
  el.cancel.hidden = true;
  if (link) {
    el.alt.hidden = false;
    el.alt.textContent = link.label;
    confirmOnAlt = () => {
      void openUrl(link.url)
        .then(() => clearNotice('open-url'))
        .catch((error: unknown) => showNotice('open-url', failureText(`Open ${link.url}`, error)));
    };
  }
}

function takeDismiss(): (() => void) | null {
  const dismiss = confirmOnDismiss;
  confirmOnDismiss = null;
  return dismiss;
}

function hideConfirm(): void {
  confirmOnOk = null;
  confirmOnAlt = null;
  confirmOnDismiss = null;
  const modal = byId('confirm-modal');
  if (modal) modal.hidden = true;
}

/** Hides the dialog unanswered: of its callbacks only the dismissal runs. */
export function closeConfirmDialog(): void {
  const dismiss = takeDismiss();
  hideConfirm();
  dismiss?.();
}

// The dialog closes before the chosen callback runs, so the callback may open
// the dialog again (for example to report a failure).
function pressOk(): void {
  const run = confirmOnOk;
  hideConfirm();
  run?.();
}

function pressAlt(): void {
  const run = confirmOnAlt;
  hideConfirm();
  run?.();
}

/** Binds the dialog's buttons and its backdrop; Escape presses Cancel, or OK for a notice (dialogKeyboard). */
export function bindConfirmDialog(): void {
  byId('confirm-ok')?.addEventListener('click', pressOk);
  byId('confirm-alt')?.addEventListener('click', pressAlt);
  byId('confirm-cancel')?.addEventListener('click', closeConfirmDialog);
  closeOnBackdrop('confirm-modal', closeConfirmDialog);
}
