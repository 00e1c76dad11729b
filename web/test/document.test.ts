import { describe, expect, it } from 'vitest';
import { INDEX_HTML } from './support';

const doc = new DOMParser().parseFromString(INDEX_HTML, 'text/html');

describe('index.html', () => {
  it('carries a content security policy that allows only its own files', () => {
    const meta = doc.head.querySelector('meta[http-equiv="Content-Security-Policy"]');
    expect(meta).not.toBeNull();
    const policy = meta!.getAttribute('content') ?? '';
    const directives = new Map(
      policy.split(';').map((d) => {
        const [name, ...values] = d.trim().split(/\s+/);
        return [name, values] as const;
      }),
    );
    expect(directives.get('default-src')).toEqual(["'self'"]);
    for (const [name, values] of directives) {
      for (const value of values) {
        expect(["'self'", "'none'"], `${name} ${value}`).toContain(value);
      }
    }
    // The policy must come before anything it governs.
    expect(doc.head.firstElementChild?.nextElementSibling).toBe(meta);
  });

  it('holds nothing the policy would silently block', () => {
    expect(doc.querySelectorAll('style')).toHaveLength(0);
    expect(doc.querySelectorAll('[style]')).toHaveLength(0);
    for (const script of doc.querySelectorAll('script')) {
      expect(script.getAttribute('src')).toMatch(/^\/src\//);
      expect(script.textContent).toBe('');
    }
    const handlers = [...doc.querySelectorAll('*')].flatMap((node) =>
      [...node.attributes].filter((a) => a.name.startsWith('on')).map((a) => `${node.tagName} ${a.name}`),
    );
    expect(handlers).toEqual([]);
  });

  it('gives every id once', () => {
    const ids = [...doc.querySelectorAll('[id]')].map((node) => node.id);
    const twice = ids.filter((id, i) => ids.indexOf(id) !== i);
    expect(twice).toEqual([]);
  });

  it('orders the body: top rows, the four pages, then the overlays', () => {
    const order = [...doc.body.children].map((node) => node.id);
    expect(order).toEqual([
      'top-chrome',
      'page-storage',
      'page-firmware',
      'editor',
      'page-library',
      'saveas-modal',
      'scope-fs',
      'busy-overlay',
      'restore-modal',
      'update-modal',
      'confirm-modal',
      'drop-overlay',
      'drop-kind-modal',
      'drop-toast',
      'page-notice',
    ]);
  });

  it('starts on EDIT, offline, with every page half and overlay in its initial state', () => {
    const hidden = (id: string) => doc.getElementById(id)?.hasAttribute('hidden');
    expect(doc.documentElement.lang).toBe('en');
    expect(doc.title).toBe('VESPARO Librarian');
    expect(hidden('editor')).toBe(false);
    expect(doc.getElementById('editor')?.classList.contains('offline')).toBe(true);
    for (const id of [
      'page-library',
      'page-storage',
      'page-firmware',
      'storage-band',
      'fw-band',
      'fw-await-note',
      'bank-band',
      'hdr-diag',
      'hdr-update',
      'hdr-dirty',
      'lib-actions',
    ]) {
      expect(hidden(id), id).toBe(true);
    }
    for (const id of ['storage-idle', 'fw-idle']) expect(hidden(id), id).toBe(false);
    for (const node of [...doc.body.children].slice(5)) {
      expect(node.hasAttribute('hidden'), node.id).toBe(true);
    }
    for (const id of ['hdr-name', 'hdr-setdef', 'hdr-save', 'hdr-saveas', 'hid-storage', 'hid-storage-fw']) {
      expect(doc.getElementById(id)?.hasAttribute('disabled'), id).toBe(true);
    }
  });
});
