// The small reads a connect makes besides the edit buffer: device information
// with its self-check badge, the status, and the two global settings.
import { translate } from '../../i18n';
import { invoke } from '../bridge';
import { connection } from '../connection';
import { byId } from '../dom';
import { editState } from '../preset/editState';
import { isByteValue, SLOT_COUNT } from '../preset/presetImage';
import { logEvent } from '../eventLog';
import { emit, on } from '../events';
import type { DeviceInfo, ParamValue } from '../records';
import { applyStatusByte } from './statusModes';

/** Result of `status_read`. */
export interface DeviceStatus {
  slot: number;
  state: number;
}

export const LAST_FW_KEY = 'hid.lastFw';
/** The slot `status_read` gives while no preset was engaged since power-up. */
export const NO_SLOT_ENGAGED = 255;
export const GLOBAL_IDS = [256, 257] as const;

export function hex4(n: number): string {
  return n.toString(16).padStart(4, '0');
}

function hex2(n: number): string {
  return n.toString(16).padStart(2, '0');
}

export function fwVersionText(info: DeviceInfo): string {
  return `${info.fw_major}.${info.fw_minor}.${info.fw_patch}`;
}

/** Resolves true when the pedal answered. */
export async function readDeviceInfo(): Promise<boolean> {
  let info: DeviceInfo;
  try {
    info = await invoke<DeviceInfo>('device_info');
  } catch (error) {
    logEvent(`device_info failed: ${String(error)}`);
    return false;
  }
  connection.deviceInfo = info;
  try {
    window.localStorage.setItem(LAST_FW_KEY, fwVersionText(info));
  } catch {
    // Storage may be full or refused; the version is only a convenience.
  }
  logEvent(
    `DEVICE_INFO  proto=v${info.protocol_version} fw=${fwVersionText(info)} ` +
      `flags=0x${info.build_flags.toString(16)} pid=0x${hex4(info.product_id)}`,
  );
  updateDiagBadge(info);
  return true;
}

/** The badge stays hidden; only its title and a log line carry the counters. */
export function updateDiagBadge(info: DeviceInfo | null): void {
  const anomalies = info !== null && (info.capture_anomalies > 0 || info.axi_canary_trips > 0);
  if (anomalies) {
    logEvent(`WARNING  device self-check counters non-zero: capture=${info.capture_anomalies} canary=${info.axi_canary_trips}`);
  }
  const badge = byId('hdr-diag');
  if (!badge) return;
  badge.hidden = true;
  badge.title = anomalies ? translate('hdr.diag.title', { cap: info.capture_anomalies, can: info.axi_canary_trips }) : '';
}

// A reply that cannot be what was asked is a failed read, never data.
async function readStatusOnce(): Promise<DeviceStatus> {
  const status = await invoke<DeviceStatus>('status_read');
  const { slot, state } = (status ?? {}) as Partial<DeviceStatus>;
  if (!isByteValue(slot) || (slot >= SLOT_COUNT && slot !== NO_SLOT_ENGAGED)) {
    throw `status answer names slot ${String(slot)}, not 0–${SLOT_COUNT - 1}`;
  }
  if (!isByteValue(state)) throw `status answer holds state ${String(state)}, not a byte`;
  return { slot, state };
}

async function readGlobalsOnce(): Promise<ParamValue[]> {
  const values = await invoke<ParamValue[]>('param_get', { ids: [...GLOBAL_IDS] });
  if (!Array.isArray(values)) throw 'global settings answer is not a list';
  const asked = new Set<number>(GLOBAL_IDS);
  for (const entry of values) {
    const id = (entry as Partial<ParamValue> | null)?.id;
    if (typeof id !== 'number' || !asked.delete(id)) {
      throw `global settings answer holds id ${String(id)}, which was not asked (or twice)`;
    }
    if (!Number.isInteger(entry.value)) throw `global settings answer holds value ${String(entry.value)} for id ${id}`;
  }
  return values;
}

/**
 * One lost or garbled reply must not decide for the whole session (old
 * firmware, say): a failed read is tried once more before it counts.
 */
async function twice<T>(what: string, read: () => Promise<T>): Promise<T> {
  try {
    return await read();
  } catch (error) {
    logEvent(`${what} failed, trying once more: ${String(error)}`);
  }
  return read();
}

export async function readStatus(): Promise<void> {
  let status: DeviceStatus;
  try {
    status = await twice('status_read', readStatusOnce);
  } catch (error) {
    logEvent(`STATUS_READ 非対応(旧FW → viz p[5] ヒューリスティックで判定): ${String(error)}`);
    return;
  }
  if (status.slot !== NO_SLOT_ENGAGED) editState.editingSlot = status.slot;
  const slotText = status.slot === NO_SLOT_ENGAGED ? '—(起動後未エンゲージ = INIT)' : String(status.slot);
  logEvent(`STATUS_READ  slot=${slotText} state=0x${hex2(status.state)}`);
  void emit('editChanged', { wholeSound: false });
  applyStatusByte(status.state);
}

export async function readGlobals(): Promise<void> {
  try {
    const values = await twice('param_get (global settings)', readGlobalsOnce);
    editState.globalSettings = new Map(values.map((p) => [p.id, p.value]));
    logEvent(`GLOBAL READ  ${values.map((p) => `id=0x${p.id.toString(16)}→${p.value}`).join(', ')}`);
  } catch (error) {
    editState.globalSettings = null;
    logEvent(`GLOBAL 設定 非対応(旧FW → GLOBAL カードを隠す): ${String(error)}`);
  }
  void emit('settingsRead');
}

on('connectionEnded', () => updateDiagBadge(null));
