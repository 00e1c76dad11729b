// Calls from an earlier part of the page into a later one. The later part
// provides its function here at module load; the earlier part calls it through
// `pageHooks` and does without it while nothing is provided. So no module
// imports one that imports it back.
import type { PresetImage } from './preset/presetImage';

export interface ParamValue {
  id: number;
  value: number;
}

/** Payload of "hid://preset-change". */
export interface PresetChange {
  slot: number;
  cause: number;
}

/** Result of `bank_assign_read` and payload of "hid://bank-assign". */
export interface BankAssign {
  current_bank: number;
  assigns: number[];
}

/** Payload of "hid://viz-frame". */
export interface VizFrame {
  viz_type: number;
  engage_level: number;
  color: number;
  rms: number;
  state: number;
  samples: number[];
}

/** Payload of "hid://telem-frame". */
export interface TelemetryFrame {
  lfo1: number;
  lfo2: number;
  adsr: number;
  env: number;
  lfo1_phase: number;
  lfo2_phase: number;
}

/** The two kinds of user wave slot on the pedal's drive. */
export type UserWaveKind = 'table' | 'sample';

/**
 * Every cross-part call, named after the function that answers it. A part that
 * needs a new one adds its member here and provides it from its own module.
 */
export interface PageHooks {
  // edit-buffer state and live link (editor); readEditBuffer resolves true when the read succeeded
  readEditBuffer(reason: string, rebase?: boolean): Promise<boolean>;
  /** Reads the sound again after the pedal changed preset, retrying a failed read; never rejects. */
  resyncAfterPresetChange(): Promise<void>;
  resetSessionState(): void;
  applyParamNotify(entries: ParamValue[]): void;
  /** Whether a reported value is the pedal's echo of this page's own recent send. */
  isOwnEcho(entry: ParamValue): boolean;
  // knobs, cards and fields (editor)
  refreshEditor(): void;
  setWidgetValue(id: number, value: number, flash: boolean): void;
  /** The root element of the UTIL field shown for an id, or null when none is. */
  settingFieldRoot(id: number): HTMLElement | null;
  // undo (editor)
  clearUndoHistory(): void;
  recordParamEdit(id: number, before: number, after: number): void;
  // status modes and connect flow (pedal)
  applyStatusByte(state: number): void;
  updateDiagBadge(info: null): void;
  // banks and audition at the end of a connection (editor)
  forgetBankAssign(): void;
  forgetAudition(): void;
  // mirror
  drawAdsrShapes(image: PresetImage | null): void;
  resetModMonitors(): void;
  // library page (manager): forget the selected slot and the armed transfer
  resetLibrarySelection(): void;
  // settings band (editor)
  updateGlobalCard(): void;
  refreshSettingFields(): void;
  refreshSettingField(id: number): void;
  isLearnArmed(): boolean;
  learnFromParam(id: number): void;
  /** Drops quick-field values not yet written (sample editing began on the pedal). */
  dropQuickPending(): void;
  /** The connection ended: staged and waiting settings are dropped, queued writes skip. */
  endSettingsSession(): void;
  // header (editor)
  renderHeader(): void;
  flashHeader(): void;
  // what the header and undo reach in later parts
  /** The library page's EDITING badge follows the slot being edited. */
  refreshSlotBadges(): void;
  /** The lit footswitch LED takes the preset colour. */
  renderSwitchLeds(): void;
  /** Re-reads one slot's name and colour after it was written. */
  refreshSlotMeta(slot: number): void;
  /** Saves the current sound over the library file it came from; resolves whether it was written. */
  overwriteLibraryFile(file: string): Promise<boolean>;
  /**
   * Writes quick-field changes still waiting for their debounce now; resolves
   * when written, or at once when none wait or a quick write is already running.
   */
  flushQuick(): Promise<void>;
  /** An audition is playing a slot in place of the edited sound. */
  auditionActive(): boolean;
  // banks and audition (editor)
  readBankAssign(reason: string): Promise<void>;
  /**
   * Asks before unsaved edits would be dropped (Save & Switch, Discard &
   * Switch, Cancel), and runs `go` at once when there are none.
   */
  confirmUnsavedSwitch(message: string, go: (discard: boolean) => Promise<void>): void;
  /** Takes the pedal's reported bank table, redraws the grid and fetches the names it lacks. */
  onBankAssign(assign: BankAssign): void;
  /** The playing preset changed: the engaged bank follows the table, the engaged switch is forgotten. */
  onPresetChangeForBanks(change: PresetChange): void;
  /** Marks the engaged footswitch by its label ("L", "C", "R"; "?" marks none), or clears the marks. */
  setEngagedSwitch(label: string | null): void;
  forgetEngagedBank(): void;
  renderBanks(): void;
  cancelAuditionOnPedalChange(cause: number): void;
  // mirror
  onVizFrame(frame: VizFrame): void;
  onTelemFrame(frame: TelemetryFrame): void;
  updateOscLive(frame: TelemetryFrame): void;
  drawOscWave(waveByte: number): void;
  updateWaveCaption(canvasId: string): void;
  storeUserWaveNames(kind: UserWaveKind, names: ReadonlyArray<string | null>): void;
  // storage mode (pedal)
  openStorageManager(mount: string): Promise<void>;
  closeStorageManager(): void;
  // pages (manager)
  scanSlotNames(): Promise<void>;
  refreshStorageLists(): void;
  refreshFirmwareDeviceList(): Promise<void>;
  refreshFirmwareLocalList(): Promise<void>;
  /** Forgets the selected slot and local file of every storage kind. */
  clearStorageSelections(): void;
  /** Lists the library folder again (a dropped preset landed there). */
  refreshLibraryList(): Promise<void>;
  updateTransferButtons(): void;
  // library page (manager)
  /** The footswitch bank table as last read, or null; the slot badges show it. */
  currentBankAssign(): BankAssign | null;
  /** A slot row's badges cell, for the slot pickers. */
  slotBadgesCell(slot: number): HTMLTableCellElement;
  /** Saves the current sound as a new library file; the file's path, or null when nothing was saved. */
  saveToLibrary(): Promise<string | null>;
  refreshLibraryList(): Promise<void>;
}

export const pageHooks: Partial<PageHooks> = {};

/** Provides one hook; each has exactly one provider. */
export function provideHook<K extends keyof PageHooks>(name: K, run: PageHooks[K]): void {
  if (pageHooks[name]) throw new Error(`page hook ${name} is already provided`);
  pageHooks[name] = run;
}
