import { byId } from './dom';

/** The four views in the order of their tabs. */
export const PAGE_VIEWS = ['edit', 'library', 'storage', 'firmware'] as const;
export type PageView = (typeof PAGE_VIEWS)[number];

/** Each view's page root. */
const PAGE_ROOTS: Readonly<Record<PageView, string>> = {
  edit: 'editor',
  library: 'page-library',
  storage: 'page-storage',
  firmware: 'page-firmware',
};

/** Local-storage key of the view shown last. */
const UI_VIEW_KEY = 'ui.view';

/** The view shown last, as written by showPage, or null. */
export function lastView(): string | null {
  try {
    return window.localStorage.getItem(UI_VIEW_KEY);
  } catch {
    return null;
  }
}

/**
 * Shows one page and hides the other three, marks its tab, keeps only the
 * connection group in the header off EDIT, and remembers the view. Dialogs,
 * overlays and page contents are left as they are.
 */
export function showPage(view: PageView): void {
  for (const v of PAGE_VIEWS) {
    const root = byId(PAGE_ROOTS[v]);
    if (root) root.hidden = v !== view;
    byId(`nav-${v}`)?.classList.toggle('active', v === view);
  }
  byId('app-header')?.classList.toggle('non-edit', view !== 'edit');
  try {
    window.localStorage.setItem(UI_VIEW_KEY, view);
  } catch {
    // Storage can be unavailable; the page still switches.
  }
}

/** Binds each tab to its view. */
export function bindPageTabs(): void {
  for (const v of PAGE_VIEWS) {
    byId(`nav-${v}`)?.addEventListener('click', () => showPage(v));
  }
}
