import { translate, type TranslateVars } from '../i18n';
import { byId } from './dom';
import { visibleText } from './visibleText';

/**
 * Sets the header's connection line to the text of a `conn.*` key. Class `on`
 * (green dot, Disconnect shown) marks exactly `conn.connected`; class
 * `storage` (orange dot) every key that begins with `conn.storage`.
 */
export function setConnState(key: string, vars?: TranslateVars): void {
  const el = byId('conn-state');
  if (!el) return;
  const text = translate(key, vars);
  el.textContent = visibleText(text);
  // A long drive path may still not fit the header: the tooltip holds it whole.
  el.title = text;
  el.classList.toggle('on', key === 'conn.connected');
  el.classList.toggle('storage', key.startsWith('conn.storage'));
}
