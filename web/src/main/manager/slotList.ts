// DEVICE SLOTS: the names of the pedal's 128 slots, their badges, and the
// preset read with retries that the backups share.
import { translate } from '../../i18n';
import { invoke } from '../bridge';
import { callsAhead } from '../callsAhead';
import { rgb565ToCss } from '../colors';
import { byId, qs, selectRow } from '../dom';
import { editState } from '../preset/editState';
import { SLOT_COUNT, type PresetImage } from '../preset/presetImage';
import { asPresetMeta, slotLabel, slotMetaCache, type PresetMeta } from '../preset/slotMeta';
import { logEvent } from '../eventLog';
import { on } from '../events';
import { bankState } from '../banks/bankState';
import { renderBanks } from '../banks/bankGrid';
import { slotBadgesCell } from '../banks/slotBadges';
import { updateTransferButtons } from './libraryButtons';
import { cell, colorChip, libraryPage, slotRowName } from './libraryState';

const META_TRIES = 2;
export const READ_TRIES = 3;
const RETRY_WAIT_MS = 150;

/** Result of `preset_read`. */
export interface PresetRead {
  slot: number;
  vps: PresetImage;
}

/** One slot's meta; a reply of the wrong shape rejects like a failed read. */
async function readMeta(slot: number): Promise<PresetMeta> {
  const meta = asPresetMeta(await invoke('preset_meta_read', { slot }));
  if (typeof meta === 'string') throw meta;
  return meta;
}

function wait(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/** Tries `run` up to `tries` times, waiting after every failure; rejects with the last error. */
async function withRetries<T>(tries: number, run: () => Promise<T>): Promise<T> {
  let last: unknown = null;
  for (let i = 0; i < tries; i++) {
    try {
      return await run();
    } catch (error) {
      last = error;
      await wait(RETRY_WAIT_MS);
    }
  }
  throw last;
}

export function readPreset(slot: number): Promise<PresetRead> {
  return invoke<PresetRead>('preset_read', { slot });
}

export function readPresetWithRetry(slot: number, tries = READ_TRIES): Promise<PresetRead> {
  return withRetries(tries, () => readPreset(slot));
}

/**
 * Reads slots 0 to count - 1 a few ahead of the one awaited and yields them in
 * slot order. A slot whose read fails is tried again on its own, `tries` times
 * in all as `withRetries` does, and its last error ends the reads.
 */
export async function* readSlotsAhead<T>(
  count: number,
  tries: number,
  read: (slot: number) => Promise<T>,
): AsyncGenerator<T, void, undefined> {
  let slot = 0;
  for await (const first of callsAhead(count, read)) {
    if (first.ok) {
      yield first.value;
    } else {
      await wait(RETRY_WAIT_MS);
      if (tries <= 1) throw first.error;
      const again = slot;
      yield await withRetries(tries - 1, () => read(again));
    }
    slot++;
  }
}

/** Shows the rows whose whole text holds the search, in any case. */
export function filterRows(inputSelector: string, tableSelector: string): void {
  const query = (qs<HTMLInputElement>(inputSelector)?.value ?? '').trim().toUpperCase();
  for (const row of qs(tableSelector)?.querySelectorAll('tr') ?? []) {
    const text = (row.textContent ?? '').toUpperCase();
    row.style.display = query === '' || text.includes(query) ? '' : 'none';
  }
}

function badgeKey(): string {
  const assigns = bankState.bankAssign?.assigns ?? [];
  return `${String(editState.editingSlot)}|${assigns.join(',')}`;
}

export function refreshSlotBadges(): void {
  const key = badgeKey();
  if (key === libraryPage.lastBadgeKey) return;
  libraryPage.lastBadgeKey = key;
  for (const row of byId('slot-list')?.querySelectorAll<HTMLTableRowElement>('tr[data-slot]') ?? []) {
    row.querySelector('.slot-badges')?.replaceWith(slotBadgesCell(Number(row.dataset.slot)));
  }
}

function renderSlotRow(row: HTMLTableRowElement, meta: PresetMeta): void {
  row.replaceChildren(
    cell(slotLabel(meta.slot), 'slot-no'),
    (() => {
      const td = document.createElement('td');
      td.append(colorChip(meta.exists ? rgb565ToCss(meta.color) : 'transparent'));
      return td;
    })(),
    cell(slotRowName(meta)),
    slotBadgesCell(meta.slot),
  );
  row.onclick = () => {
    selectRow(row);
    libraryPage.selectedSlot = meta;
    libraryPage.slotTransferArmedAt = 0;
    updateTransferButtons();
  };
}

function updateSlotRow(meta: PresetMeta): void {
  const row = byId('slot-list')?.querySelector<HTMLTableRowElement>(`tr[data-slot="${meta.slot}"]`);
  if (!row) return;
  renderSlotRow(row, meta);
  if (libraryPage.selectedSlot?.slot === meta.slot) libraryPage.selectedSlot = meta;
}

export async function scanSlotNames(): Promise<void> {
  const list = byId('slot-list');
  const status = byId('slots-status');
  if (libraryPage.slotScanRunning || !editState.editBuffer || !list || !status) return;
  libraryPage.slotScanRunning = true;
  updateTransferButtons();
  list.replaceChildren();
  libraryPage.selectedSlot = null;
  try {
    let n = 0;
    status.textContent = `${n}/${SLOT_COUNT}\u2026`;
    try {
      for await (const meta of readSlotsAhead(SLOT_COUNT, META_TRIES, readMeta)) {
        slotMetaCache.set(n, meta);
        const row = document.createElement('tr');
        row.dataset.slot = String(n);
        renderSlotRow(row, meta);
        list.append(row);
        if (++n < SLOT_COUNT) status.textContent = `${n}/${SLOT_COUNT}\u2026`;
      }
    } catch {
      status.textContent = `failed at ${n}`;
      return;
    }
    filterRows('#slot-search', '#slot-list');
    status.textContent = translate('lib.slots', { n: SLOT_COUNT });
    renderBanks();
  } finally {
    libraryPage.slotScanRunning = false;
    updateTransferButtons();
  }
}

export async function refreshSlotMeta(slot: number): Promise<void> {
  try {
    const meta = await readMeta(slot);
    slotMetaCache.set(slot, meta);
    updateSlotRow(meta);
    renderBanks();
  } catch (error) {
    logEvent(`meta refresh (slot ${slot}) failed: ${String(error)}`);
  }
}

on('connectFinished', () => scanSlotNames());
on('editChanged', refreshSlotBadges);
on('bankTableChanged', refreshSlotBadges);
on('slotWritten', (slot) => void refreshSlotMeta(slot));
on('connectionEnded', () => {
  libraryPage.selectedSlot = null;
  libraryPage.slotTransferArmedAt = 0;
});
