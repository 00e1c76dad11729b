// The page's only road to the back end: the object the shell injects before
// the page's own script runs. Commands answer once; events reach every listener.
import { startLongJob } from './longJobs';

export interface ShellEvent<T = unknown> {
  event: string;
  payload: T;
}

export type Unlisten = () => void;

export interface ShellBridge {
  invoke(command: string, args?: object): Promise<unknown>;
  listen(event: string, handler: (e: ShellEvent) => void): Promise<Unlisten>;
  /** The shell asks `handler` before the window closes: true closes it now; false leaves it to the page. */
  onCloseRequest?(handler: () => boolean): void;
}

declare global {
  interface Window {
    __VESPARO_BRIDGE__?: ShellBridge;
  }
}

const BRIDGE_MISSING = 'the shell bridge is not available';

function shellBridge(): ShellBridge | null {
  return window.__VESPARO_BRIDGE__ ?? null;
}

// Callers show or log a rejection as text, so every rejection is one.
function asErrorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  try {
    return JSON.stringify(error) ?? String(error);
  } catch {
    return String(error);
  }
}

// Whichever road asks for them, these write the pedal's drive: the window's
// close asks first while one runs.
const DRIVE_WRITES = new Set(['storage_import_wav', 'storage_delete_slot', 'storage_fw_install', 'storage_fw_clear']);

/** Runs a named command; resolves with its JSON result, rejects with its error text. */
export async function invoke<T = unknown>(command: string, args: object = {}): Promise<T> {
  const bridge = shellBridge();
  if (!bridge) throw BRIDGE_MISSING;
  const job = DRIVE_WRITES.has(command) ? startLongJob('drive') : null;
  try {
    return (await bridge.invoke(command, args)) as T;
  } catch (error) {
    throw asErrorText(error);
  } finally {
    job?.end();
  }
}

/** Hands the shell the question asked before the window closes. */
export function onCloseRequest(handler: () => boolean): void {
  shellBridge()?.onCloseRequest?.(handler);
}

/** Registers a handler for a named back-end event; resolves to the function that removes it. */
export async function listen<T = unknown>(event: string, handler: (e: ShellEvent<T>) => void): Promise<Unlisten> {
  const bridge = shellBridge();
  if (!bridge) throw BRIDGE_MISSING;
  try {
    return await bridge.listen(event, handler as (e: ShellEvent) => void);
  } catch (error) {
    throw asErrorText(error);
  }
}

/** The application's version text. */
export function getVersion(): Promise<string> {
  return invoke<string>('plugin:app|version');
}

/** Opens an address in the system's default browser. */
export async function openUrl(url: string): Promise<void> {
  await invoke('plugin:opener|open_url', { url });
}
