// The LIBRARY page's buttons and search fields, wired at start-up.
import { byId, onClick } from '../dom';
import { joinStartup } from '../startup';
import { backupAllSlots } from './backups';
import { bindEntryActions } from './libraryList';
import { applyLibrarySearch } from './libraryView';
import { libraryToSlot, slotToLibrary } from './slotTransfer';
import { filterRows, scanSlotNames } from './slotList';

joinStartup({
  name: 'list-search',
  phase: 'wire',
  place: 30,
  run: () => {
    byId('slot-search')?.addEventListener('input', () => filterRows('#slot-search', '#slot-list'));
    byId('lib-search')?.addEventListener('input', applyLibrarySearch);
  },
});
joinStartup({
  name: 'slot-transfer-buttons',
  phase: 'wire',
  place: 180,
  run: () => {
    onClick('slots-refresh', () => void scanSlotNames());
    onClick('xfer-to-lib', () => void slotToLibrary());
    onClick('xfer-to-slot', () => void libraryToSlot());
  },
});
joinStartup({
  name: 'library-entry-actions',
  phase: 'wire',
  place: 190,
  run: () => {
    bindEntryActions();
    onClick('backup-all', () => void backupAllSlots());
  },
});
