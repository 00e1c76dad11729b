// Picks the pedal's HID interface out of the system's device list.
import { invoke } from '../bridge';
import { connection } from '../connection';
import { logEvent } from '../eventLog';

const PEDAL_VENDOR_ID = 0x0483;
const PEDAL_PRODUCT_ID = 0x572b;
/** Taken only when no entry with the preferred product id is listed. */
const PEDAL_PRODUCT_ID_ALT = 0x5750;

/** One entry of `list_hid_devices`. */
export interface HidDeviceEntry {
  vendor_id: number;
  product_id: number;
  product?: string | null;
  manufacturer?: string | null;
  serial_number?: string | null;
  path: string;
}

/** The last preferred entry, else the first alternative one, else null. */
export function choosePedalPath(entries: readonly HidDeviceEntry[]): string | null {
  let path: string | null = null;
  for (const entry of entries) {
    if (entry.vendor_id !== PEDAL_VENDOR_ID) continue;
    const preferred = entry.product_id === PEDAL_PRODUCT_ID;
    if (!preferred && entry.product_id !== PEDAL_PRODUCT_ID_ALT) continue;
    if (path === null || preferred) path = entry.path;
  }
  return path;
}

/** Sets `pedalHidPath` from a fresh listing; a failed listing keeps the old value. */
export async function findPedal(): Promise<void> {
  let entries: HidDeviceEntry[];
  try {
    entries = await invoke<HidDeviceEntry[]>('list_hid_devices');
  } catch (error) {
    logEvent(`device list failed: ${String(error)}`);
    return;
  }
  connection.pedalHidPath = choosePedalPath(entries);
}
