import { translate, type TranslateVars } from '../i18n';
import { byId } from './dom';

/**
 * Sets the header's connection line to the text of a `conn.*` key. Class `on`
 * (green dot, Disconnect shown) marks exactly `conn.connected`; class
 * `storage` (orange dot) every key that begins with `conn.storage`.
 */
export function setConnState(key: string, vars?: TranslateVars): void {
  const el = byId('conn-state');
  if (!el) return;
  el.textContent = translate(key, vars);
  el.classList.toggle('on', key === 'conn.connected');
  el.classList.toggle('storage', key.startsWith('conn.storage'));
}
