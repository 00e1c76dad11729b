import type { DeviceInfo } from './records';
import type { Unlisten } from './bridge';

/**
 * The page's connection state, shared by the connect flow, the drive watcher
 * and the pages. One mutable object, so every module sees the same values.
 */
export interface ConnectionState {
  /** HID path of the pedal found by the last device listing, or null. */
  pedalHidPath: string | null;
  /** A connect is running; further connects are ignored meanwhile. */
  connectInProgress: boolean;
  /** The drive was ejected for a connect and the HID device has not come back yet. */
  awaitingHidAfterEject: boolean;
  /** Automatic connects are vetoed for the rest of this run. */
  autoConnectVetoed: boolean;
  /** The last DeviceInfo of this run; never cleared. */
  deviceInfo: DeviceInfo | null;
  /** Removers of the "hid://" listeners of the current connection. */
  hidUnlisteners: Unlisten[];
  /** The drive's root path while the storage manager is open, else null. */
  storageMount: string | null;
}

export const connection: ConnectionState = {
  pedalHidPath: null,
  connectInProgress: false,
  awaitingHidAfterEject: false,
  autoConnectVetoed: false,
  deviceInfo: null,
  hidUnlisteners: [],
  storageMount: null,
};
