// The end of a connection as the whole page meets it: every part that kept
// something of the session forgets it, and the page is then drawn empty.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FakeBridge, el, loadPage } from './support';

afterEach(() => {
  delete window.__VESPARO_BRIDGE__;
});

describe('the end of a connection', () => {
  it('reaches every part that kept something of it', async () => {
    vi.resetModules();
    loadPage();
    new FakeBridge().install();
    await import('../src/main/main');
    const { resetSessionState } = await import('../src/main/editor/editBuffer');
    const { editState } = await import('../src/main/preset/editState');
    const { undoHistory, recordParamEdit } = await import('../src/main/history/undoHistory');
    const { settingsState } = await import('../src/main/settings/settingsState');
    const { statusModes, applyStatusByte } = await import('../src/main/pedal/statusModes');
    const { bankState } = await import('../src/main/banks/bankState');
    const { audition } = await import('../src/main/banks/audition');
    const { libraryPage } = await import('../src/main/manager/libraryState');

    editState.editBuffer = new Array<number>(256).fill(0);
    editState.globalSettings = new Map([[256, 1]]);
    const card = document.createElement('div');
    card.id = 'global-card'; // the UTIL band builds it at start-up
    document.body.append(card);
    el('hdr-diag').title = 'counters';
    recordParamEdit(5, 1, 2);
    const session = settingsState.session;
    applyStatusByte(0x84);
    bankState.bankAssign = { current_bank: 1, assigns: [0, 1, 2, 3, 4, 5, 6, 7, 8] };
    bankState.engagedBank = 1;
    audition.active = { fsUsed: 'L', slot: 4, snap: {} as never };
    libraryPage.selectedSlot = { slot: 3, exists: true, name: 'X', color: 0 };
    libraryPage.slotTransferArmedAt = 99;

    resetSessionState();

    expect(undoHistory.undoStack).toEqual([]);
    expect(settingsState.session).toBe(session + 1);
    expect(el('global-card').hidden).toBe(true);
    expect([statusModes.bypassed, statusModes.engagedSwitchLabel, el('bank-bypass').hidden]).toEqual([false, null, true]);
    expect(el('hdr-diag').title).toBe('');
    expect([bankState.bankAssign, bankState.engagedBank, el('bank-band').hidden]).toEqual([null, null, true]);
    expect([audition.active, editState.auditioning]).toEqual([null, false]);
    expect([libraryPage.selectedSlot, libraryPage.slotTransferArmedAt]).toEqual([null, 0]);
    expect(el('editor').classList.contains('offline')).toBe(true);
  }, 60_000);
});
