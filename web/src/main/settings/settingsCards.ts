// The UTIL band's cards (TUNING, MIDI, GLOBAL), the ASSIGNMENTS card whose
// tabs open the assignment overlay with its Learn buttons, and the quick
// fields beside the scope.
import { translate } from '../../i18n';
import { byId } from '../dom';
import { joinStartup } from '../startup';
import { armLearn, cancelLearn } from './midiLearn';
import { createSettingField } from './settingFields';
import { settingsState } from './settingsState';
import { QUICK_FIELDS, SETTINGS_CARDS, type SettingsCardDef } from '../preset/settingsTables';

function element<K extends keyof HTMLElementTagNameMap>(tag: K, className?: string, text?: string): HTMLElementTagNameMap[K] {
  const el = document.createElement(tag);
  if (className) el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
}

export function mountQuickFields(): void {
  const host = byId('quick-fields');
  if (!host) return;
  for (const def of QUICK_FIELDS) host.append(createSettingField(def));
}

function settingsCard(list: SettingsCardDef): HTMLElement {
  const card = element('div', 'card card-settings');
  card.append(element('h3', undefined, list.title));
  for (const def of list.items) card.append(createSettingField(def));
  if (list.items.some((def) => def.global)) {
    card.id = 'global-card';
    card.hidden = true;
  }
  return card;
}

function assignPane(list: SettingsCardDef): HTMLElement {
  const pane = element('div', 'assign-pane');
  pane.hidden = true;
  for (let i = 0; i + 2 < list.items.length; i += 3) {
    const [cc, min, max] = [list.items[i]!, list.items[i + 1]!, list.items[i + 2]!];
    const row = element('div', 'assign-row');
    const learn = element('button', 'learn-btn', 'Learn');
    learn.type = 'button';
    learn.title = translate('learn.btn.title');
    learn.addEventListener('click', () => armLearn(cc.id, learn));
    row.append(createSettingField(cc), learn, createSettingField(min), createSettingField(max));
    pane.append(row);
  }
  return pane;
}

export function buildSettingsCards(): void {
  const row = byId('settings-row');
  if (!row) return;
  for (const list of SETTINGS_CARDS) {
    if (!list.tabbed) row.append(settingsCard(list));
  }
  const tabbed = SETTINGS_CARDS.filter((list) => list.tabbed);
  if (tabbed.length === 0) return;

  const card = element('div', 'card card-settings card-assign');
  card.append(element('h3', undefined, 'ASSIGNMENTS'));
  const tabRow = element('div', 'settings-tabs');
  card.append(tabRow);
  row.append(card);

  const overlay = element('div');
  overlay.id = 'assign-overlay';
  overlay.hidden = true;
  const head = element('div', 'assign-ov-head');
  const title = element('span', 'band-title');
  const status = element('span');
  status.id = 'assign-learn-status';
  const close = element('button', 'assign-ov-close', 'OK');
  close.type = 'button';
  close.title = translate('learn.close.title');
  head.append(title, status, close);
  overlay.append(head);

  const tabs: HTMLButtonElement[] = [];
  const panes: HTMLElement[] = [];
  const closeOverlay = (): void => {
    overlay.hidden = true;
    for (const tab of tabs) tab.classList.remove('active');
    cancelLearn();
  };
  const openPane = (k: number): void => {
    cancelLearn();
    overlay.hidden = false;
    title.textContent = tabbed[k]!.title;
    tabs.forEach((tab, i) => tab.classList.toggle('active', i === k));
    panes.forEach((pane, i) => {
      pane.hidden = i !== k;
    });
  };
  close.addEventListener('click', closeOverlay);

  tabbed.forEach((list, k) => {
    const tab = element('button', 'settings-tab', list.title);
    tab.type = 'button';
    tab.addEventListener('click', () => {
      if (overlay.hidden || panes[k]!.hidden) openPane(k);
      else closeOverlay();
    });
    tabs.push(tab);
    tabRow.append(tab);
    const pane = assignPane(list);
    panes.push(pane);
    overlay.append(pane);
  });

  byId('settings-band')?.append(overlay);
  document.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape' || overlay.hidden || !overlay.isConnected) return;
    if (settingsState.learnTarget) cancelLearn();
    else closeOverlay();
  });
}

joinStartup({ name: 'quick-fields', phase: 'build', place: 20, run: mountQuickFields });
joinStartup({ name: 'settings-cards', phase: 'build', place: 30, run: buildSettingsCards });
