// The LIBRARY page's buttons and search fields, wired at start-up.
import { byId, onClick } from '../dom';
import { registerStartupStep } from '../startup';
import { backupAllSlots } from './backups';
import { bindEntryActions } from './libraryList';
import { applyLibrarySearch } from './libraryView';
import { libraryToSlot, slotToLibrary } from './slotTransfer';
import { filterRows, scanSlotNames } from './slotList';

registerStartupStep('list-search', () => {
  byId('slot-search')?.addEventListener('input', () => filterRows('#slot-search', '#slot-list'));
  byId('lib-search')?.addEventListener('input', applyLibrarySearch);
});
registerStartupStep('slot-transfer-buttons', () => {
  onClick('slots-refresh', () => void scanSlotNames());
  onClick('xfer-to-lib', () => void slotToLibrary());
  onClick('xfer-to-slot', () => void libraryToSlot());
});
registerStartupStep('library-entry-actions', () => {
  bindEntryActions();
  onClick('backup-all', () => void backupAllSlots());
});
