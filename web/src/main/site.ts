import { byId } from './dom';
import { openUrl } from './bridge';
import { clearNotice, failureText, showNotice } from './notice';

/**
 * The site link opens the system browser; the web view itself never
 * navigates away from the page.
 */
export function bindSiteLink(): void {
  const link = byId<HTMLAnchorElement>('nav-site');
  link?.addEventListener('click', (event) => {
    event.preventDefault();
    void openUrl(link.href)
      .then(() => clearNotice('open-url'))
      .catch((error: unknown) => showNotice('open-url', failureText(`Open ${link.href}`, error)));
  });
}
