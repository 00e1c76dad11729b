// A small pedal behind a fake bridge for the picker, the bank grid and the
// audition: 128 slots with names, an edit buffer, the bank table, and the
// preset change a recall reports. Each test gets fresh modules, so the
// module-level state of the picker, the banks and the audition starts clean.
import { vi } from 'vitest';
import type { ShellEvent } from '../../src/main/bridge';
import { FakeBridge, loadPage } from '../support';

export interface Meta {
  slot: number;
  exists: boolean;
  name: string;
  color: number;
}

interface Held {
  resolve(): void;
}

/** An image whose bytes all hold `fill`, so two images tell apart at a glance. */
export const imageOf = (fill: number): number[] => new Array(256).fill(fill);

export class PedalBridge extends FakeBridge {
  metas: Meta[] = Array.from({ length: 128 }, (_, slot) => ({
    slot,
    exists: slot < 120,
    name: slot < 120 ? `Preset ${String(slot).padStart(3, '0')}` : '',
    color: 0xf800,
  }));
  buffer = imageOf(0);
  slots = new Map<number, number[]>();
  table = { current_bank: 0, assigns: [0, 1, 2, 3, 4, 5, 6, 7, 8] };
  /** Commands that fail, with their error text, for as long as they stay here. */
  readonly failing = new Map<string, string | ((args: Record<string, unknown>) => string | null)>();
  /** Commands whose answers wait for `release`. */
  readonly holding = new Set<string>();
  readonly held = new Map<string, Held[]>();
  /** Whether a recall reports itself as a preset change. */
  reportsRecall = true;

  constructor() {
    super();
    this.invoke = vi.fn(async (command: string, raw?: object) => {
      const args = (raw ?? {}) as Record<string, unknown>;
      this.calls.push({ command, args });
      if (this.holding.has(command)) {
        await new Promise<void>((resolve) => {
          const list = this.held.get(command) ?? [];
          list.push({ resolve });
          this.held.set(command, list);
        });
      }
      const failure = this.failing.get(command);
      const text = typeof failure === 'function' ? failure(args) : failure;
      if (text) throw text;
      return this.run(command, args);
    });
  }

  release(command: string): void {
    const next = this.held.get(command)?.shift();
    if (!next) throw new Error(`no ${command} held`);
    next.resolve();
  }

  heldCount(command: string): number {
    return this.held.get(command)?.length ?? 0;
  }

  imageOfSlot(slot: number): number[] {
    return this.slots.get(slot) ?? imageOf(slot);
  }

  private run(command: string, args: Record<string, unknown>): unknown {
    switch (command) {
      case 'preset_meta_read':
        return { ...this.metas[args.slot as number]! };
      case 'edit_buffer_read':
        return this.buffer.slice();
      case 'preset_read':
        return { slot: args.slot, vps: this.imageOfSlot(args.slot as number) };
      case 'edit_buffer_write':
        this.buffer = (args.vps as number[]).slice();
        return null;
      case 'preset_write':
        this.slots.set(args.slot as number, (args.vps as number[]).slice());
        return null;
      case 'preset_recall': {
        const slot = args.slot as number;
        this.buffer = this.imageOfSlot(slot);
        if (this.reportsRecall) queueMicrotask(() => this.emit('hid://preset-change', { slot, cause: 2 }));
        return null;
      }
      case 'bank_assign_read':
        return { current_bank: this.table.current_bank, assigns: this.table.assigns.slice() };
      case 'bank_assign_write': {
        const bank = args.currentBank as number;
        this.table = {
          current_bank: bank === 255 ? this.table.current_bank : bank,
          assigns: (args.assigns as number[]).slice(),
        };
        return null;
      }
      case 'engage_ctrl':
        return null;
      case 'param_set':
        for (const { id, value } of args.params as Array<{ id: number; value: number }>) this.buffer[id] = value;
        return null;
      case 'library_save':
      case 'library_overwrite':
        return `/library/${String(args.fileName ?? args.name)}.vps`;
      case 'msc_status':
        return null;
      default:
        throw `Command ${command} not found`;
    }
  }

  /** The commands sent, without the drive watcher's polls. */
  commands(): string[] {
    return this.calls.map((c) => c.command).filter((command) => !command.startsWith('msc_'));
  }

  argsOf(command: string): Array<Record<string, unknown>> {
    return this.calls.filter((c) => c.command === command).map((c) => c.args as Record<string, unknown>);
  }

  override emit(event: string, payload: unknown): void {
    for (const handler of this.handlers.get(event) ?? []) handler({ event, payload } as ShellEvent);
  }
}

/** Lets promise chains run, then moves the clock on by `ms`. */
export async function step(ms = 0): Promise<void> {
  for (let i = 0; i < 30; i++) await Promise.resolve();
  await vi.advanceTimersByTimeAsync(ms);
  for (let i = 0; i < 30; i++) await Promise.resolve();
}

export async function loadBanks() {
  vi.resetModules();
  loadPage();
  const events = await import('../../src/main/events');
  const { editState, isDirty } = await import('../../src/main/preset/editState');
  const sound = await import('../../src/main/preset/soundModel');
  const editBuffer = await import('../../src/main/editor/editBuffer');
  await import('../../src/main/editor/presetResync');
  const picker = await import('../../src/main/banks/slotPicker');
  const saveAs = await import('../../src/main/banks/saveAs');
  const table = await import('../../src/main/banks/bankTable');
  const state = await import('../../src/main/banks/bankState');
  const grid = await import('../../src/main/banks/bankGrid');
  const actions = await import('../../src/main/banks/bankActions');
  const audition = await import('../../src/main/banks/audition');
  const undo = await import('../../src/main/history/undoHistory');
  await import('../../src/main/history/undoKeys');
  const meta = await import('../../src/main/preset/slotMeta');
  const listeners = await import('../../src/main/pedal/hidListeners');
  const status = await import('../../src/main/pedal/statusModes');
  const startup = await import('../../src/main/startup');
  return {
    events,
    editBuffer,
    editState,
    isDirty,
    sound,
    picker,
    saveAs,
    table,
    state,
    grid,
    actions,
    audition,
    undo,
    meta,
    listeners,
    status,
    startup,
  };
}

export type Banks = Awaited<ReturnType<typeof loadBanks>>;

/** A connected pedal as the page sees it: listeners on, the buffer and the table read. */
export async function connectBanks(bridge: PedalBridge): Promise<Banks> {
  const banks = await loadBanks();
  bridge.install();
  await banks.listeners.listenToPedal();
  banks.startup.onDomReady();
  await banks.editBuffer.readEditBuffer('initial sync', true);
  await banks.table.readBankAssign('initial sync');
  bridge.calls.length = 0;
  return banks;
}

export function rows(): HTMLTableRowElement[] {
  return [...document.querySelectorAll<HTMLTableRowElement>('#saveas-list tr')];
}

export function cell(bank: number, fs: string): HTMLButtonElement {
  const found = [...document.querySelectorAll<HTMLButtonElement>('#bank-grid .bank-cell')].find(
    (b) => b.dataset.bank === String(bank) && b.dataset.fs === fs,
  );
  if (!found) throw new Error(`no cell ${bank}/${fs}`);
  return found;
}
