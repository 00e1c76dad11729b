// What the other parts of the page use of the frame, in one place.
export { translate, applyDictionary, dateLocale, DICTIONARY } from '../i18n';
export type { TranslateVars } from '../i18n';
export { invoke, listen, getVersion, openUrl } from './bridge';
export type { ShellEvent, Unlisten } from './bridge';
export { qs, byId } from './dom';
export { rgb565ToCss } from './colors';
export { logEvent, EVENT_LOG_LINES } from './eventLog';
export { showBusy, showBusyProgress, isBusyShown } from './busy';
export {
  openConfirm,
  noticeDialog,
  closeConfirmDialog,
  FIRMWARE_UPDATE_PAGE_URL,
} from './confirmDialog';
export type { ConfirmAlternative, NoticeLink } from './confirmDialog';
export { setConnState } from './connState';
export { showPage, lastView, isPageView, PAGE_VIEWS, PAGE_ROOTS, UI_VIEW_KEY } from './pages';
export type { PageView } from './pages';
export { connection } from './connection';
export type { ConnectionState } from './connection';
export type { BankAssign, DeviceInfo, ParamValue, PresetChange, ProgressEvent, TelemetryFrame, VizFrame } from './records';
export { joinStartup, STARTUP_PHASES } from './startup';
export type { StartupPhase, StartupStep } from './startup';
export { on, emit } from './events';
export type { PageEvents, PageEvent } from './events';
