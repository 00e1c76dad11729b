import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadRoom, type Room } from './pedalFixture';
import { el, fakeClock, logLinesOldestFirst } from '../support';

// The sound's read and the undo history stand in.
vi.mock('../../src/main/editor/editBuffer');
vi.mock('../../src/main/history/undoHistory');

let room: Room;
let marks: Array<string | null>;
let reads: string[];
let cleared: string[];

beforeEach(async () => {
  fakeClock();
  room = await loadRoom();
  marks = [];
  reads = [];
  cleared = [];
  const { on } = room.events;
  on('switchEngaged', (label) => void marks.push(label));
  vi.mocked(room.editBuffer.readEditBuffer).mockImplementation(async (reason) => {
    reads.push(reason);
    return true;
  });
  on('sampleModeChanged', (sampleMode) => {
    if (sampleMode) cleared.push('quick');
  });
  const { clearUndoHistory } = await import('../../src/main/history/undoHistory');
  vi.mocked(clearUndoHistory).mockImplementation(() => void cleared.push('undo'));
  on('editChanged', () => void cleared.push('header'));
});

afterEach(() => {
  vi.useRealTimers();
});

const editor = () => el('editor').classList;

describe('the status byte', () => {
  it.each(
    [
      // byte, pill, label, switch marked, sample, standby
      { byte: 0x00, pill: false, label: null, mark: null, sample: false, standby: false },
      { byte: 0x7f, pill: false, label: null, mark: null, sample: false, standby: false },
      { byte: 0x84, pill: true, label: 'L', mark: null, sample: false, standby: true },
      { byte: 0x81, pill: false, label: 'C', mark: 'C', sample: false, standby: false },
      { byte: 0x82, pill: false, label: 'R', mark: 'R', sample: false, standby: false },
      { byte: 0x83, pill: false, label: null, mark: '?', sample: false, standby: false },
      { byte: 0x8c, pill: true, label: 'L', mark: null, sample: true, standby: false },
      { byte: 0xf5, pill: true, label: 'C', mark: null, sample: false, standby: true },
    ].map((row) => ({ ...row, hex: row.byte.toString(16).padStart(2, '0') })),
  )('0x$hex drives pill $pill, label $label, mark $mark, sample $sample, standby $standby', (row) => {
    // a fresh buffer of a pedal bypassed since power-up
    room.editState.editBuffer = new Array(256).fill(0);
    room.status.applyStatusByte(row.byte);
    expect(el('bank-bypass').hidden).toBe(!row.pill);
    expect(room.status.statusModes.bypassed).toBe(row.pill);
    expect(room.status.statusModes.engagedSwitchLabel).toBe(row.label);
    expect(marks.slice(-1)[0]).toBe(row.mark);
    expect(room.editState.sampleMode).toBe(row.sample);
    expect(editor().contains('sample')).toBe(row.sample);
    expect(editor().contains('standby')).toBe(row.standby);
  });

  it('an invalid byte leaves every mode, and with a buffer held latches seenEngaged', () => {
    room.editState.editBuffer = new Array(256).fill(0);
    room.status.applyStatusByte(0x8c);
    room.status.applyStatusByte(0x00);
    expect(el('bank-bypass').hidden).toBe(true);
    expect(room.editState.sampleMode).toBe(false);
    expect(editor().contains('standby')).toBe(false);
    expect(marks.slice(-1)[0]).toBeNull();
    expect(room.editState.seenEngaged).toBe(true);
  });

  it('standby holds for a bypassed pedal only until it is seen engaged, a slot is known or the page wrote the buffer', () => {
    const { editState, status } = room;
    status.applyStatusByte(0x84);
    expect(editor().contains('standby')).toBe(false); // no buffer yet
    editState.editBuffer = new Array(256).fill(0);
    status.applyStatusByte(0x84);
    expect(editor().contains('standby')).toBe(true);
    editState.editingSlot = 3;
    status.applyStatusByte(0x84);
    expect(editor().contains('standby')).toBe(false);
    editState.editingSlot = null;
    editState.appWroteBuffer = true;
    status.applyStatusByte(0x84);
    expect(editor().contains('standby')).toBe(false);
    editState.appWroteBuffer = false;
    status.applyStatusByte(0x80);
    status.applyStatusByte(0x84);
    expect(editState.seenEngaged).toBe(true);
    expect(editor().contains('standby')).toBe(false);
  });
});

describe('sample editing', () => {
  it('entering drops quick values and undo history and logs once; repeated bytes change nothing', () => {
    room.status.applyStatusByte(0x88);
    room.status.applyStatusByte(0x88);
    expect(cleared).toEqual(['header', 'quick', 'undo']);
    expect(logLinesOldestFirst()).toEqual(['本体サンプル編集モード → 画面を待避・編集/保存系の送信を停止']);
  });

  it.each([
    { sinceChange: null, buffer: true, read: true },
    { sinceChange: 100, buffer: true, read: false },
    { sinceChange: 1000, buffer: true, read: false },
    { sinceChange: 1001, buffer: true, read: true },
    { sinceChange: null, buffer: false, read: false },
  ])(
    '600 ms after leaving, re-reads unless a preset change came within 1,000 ms ($sinceChange ms before, buffer $buffer)',
    ({ sinceChange, buffer, read }) => {
      if (buffer) room.editState.editBuffer = new Array(256).fill(0);
      vi.advanceTimersByTime(5000);
      room.status.applyStatusByte(0x88);
      room.status.applyStatusByte(0x80);
      const firesAt = performance.now() + 600;
      if (sinceChange !== null) room.editState.lastPresetChangeAt = firesAt - sinceChange;
      vi.advanceTimersByTime(599);
      expect(reads).toEqual([]);
      vi.advanceTimersByTime(1);
      expect(reads).toEqual(read ? ['sample exit safety'] : []);
      expect(logLinesOldestFirst().includes('サンプル編集終了の 0xC1 が来ない → 自前で再同期(安全網)')).toBe(read);
      expect(logLinesOldestFirst()).toContain('本体サンプル編集モード終了(退出の 0xC1 で再同期される)');
    },
  );

  it('entering again before the timer fires cancels the re-read', () => {
    room.editState.editBuffer = new Array(256).fill(0);
    room.status.applyStatusByte(0x88);
    room.status.applyStatusByte(0x80);
    vi.advanceTimersByTime(300);
    room.status.applyStatusByte(0x88);
    vi.advanceTimersByTime(1000);
    expect(reads).toEqual([]);
  });
});
