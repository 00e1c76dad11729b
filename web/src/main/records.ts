// Shapes of the back end's records and events (members as they cross the
// bridge, snake_case).

/** Payload of "storage://progress". */
export interface ProgressEvent {
  phase: string;
  done: number;
  total: number;
}

/** Payload of "storage://listing-progress": files of a local listing checked so far. */
export interface ListingProgressEvent {
  kind: string;
  done: number;
  total: number;
}

/** Result of `device_info`. */
export interface DeviceInfo {
  protocol_version: number;
  fw_major: number;
  fw_minor: number;
  fw_patch: number;
  build_flags: number;
  product_id: number;
  capture_anomalies: number;
  axi_canary_trips: number;
}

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
