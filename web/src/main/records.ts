// Shapes of the back end's records that the frame reads (members as they cross
// the bridge, snake_case).

/** Payload of "storage://progress". */
export interface ProgressEvent {
  phase: string;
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
