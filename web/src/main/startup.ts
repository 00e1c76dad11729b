import { applyDictionary } from '../i18n';
import { getVersion, listen } from './bridge';
import { showBusyProgress } from './busy';
import { bindConfirmDialog } from './confirmDialog';
import { bindDialogKeyboard } from './dialogKeyboard';
import { installContextMenuRule } from './contextMenu';
import { byId } from './dom';
import { clearEventLog, logEvent } from './eventLog';
import { bindPageTabs, showPage } from './pages';
import type { ProgressEvent } from './records';
import { bindSiteLink } from './site';

/**
 * The phases of start-up, in the order they run:
 * - prepare: the document itself (drawers, context menu, dictionary);
 * - listen: what must hear from the first moment (progress, drops, the fixed controls);
 * - build: the parts of the page made from tables (cards, fields, panels);
 * - draw: the first drawing of the sound (none yet);
 * - wire: the pages shown, their controls bound, their lists read;
 * - connect: reaching for the pedal.
 */
export const STARTUP_PHASES = ['prepare', 'listen', 'build', 'draw', 'wire', 'connect'] as const;

export type StartupPhase = (typeof STARTUP_PHASES)[number];

export interface StartupStep {
  /** Names the step in the log should it fail. */
  readonly name: string;
  readonly phase: StartupPhase;
  /** The step's place in its phase: lower runs earlier; no two steps of a phase share one. */
  readonly place: number;
  readonly run: () => void;
  /** Runs this long after start-up instead of in line. */
  readonly delayMs?: number;
}

const steps: StartupStep[] = [];

/**
 * A part's way into start-up: join at module load, before DOMContentLoaded.
 * The phase and the place decide the order, not the order parts load in.
 */
export function joinStartup(step: StartupStep): void {
  for (const other of steps) {
    if (other.name === step.name) throw new Error(`start-up step ${step.name} is already joined`);
    if (other.phase === step.phase && other.place === step.place) {
      throw new Error(`start-up steps ${other.name} and ${step.name} share place ${step.place} of ${step.phase}`);
    }
  }
  steps.push(step);
}

/** The joined steps in the order they run. */
export function startupSteps(): StartupStep[] {
  const phaseIndex = (step: StartupStep): number => STARTUP_PHASES.indexOf(step.phase);
  return [...steps].sort((a, b) => phaseIndex(a) - phaseIndex(b) || a.place - b.place);
}

function hideDeveloperDrawers(): void {
  for (const id of ['log-drawer', 'legacy']) {
    const drawer = byId(id);
    if (drawer) drawer.hidden = true;
  }
}

function listenToStorageProgress(): void {
  listen<ProgressEvent>('storage://progress', (e) => {
    const p = e.payload;
    if (p) showBusyProgress(p.phase, p.done, p.total);
  }).catch((error: unknown) => logEvent(`listen storage://progress failed: ${String(error)}`));
}

function showVersion(): void {
  getVersion()
    .then((version) => {
      const el = byId('app-version');
      if (el) el.textContent = `v${version}`;
    })
    .catch(() => {});
}

joinStartup({ name: 'hide-drawers', phase: 'prepare', place: 10, run: hideDeveloperDrawers });
joinStartup({ name: 'context-menu', phase: 'prepare', place: 20, run: installContextMenuRule });
joinStartup({ name: 'dictionary', phase: 'prepare', place: 30, run: () => applyDictionary() });
joinStartup({ name: 'progress-listener', phase: 'listen', place: 10, run: listenToStorageProgress });
joinStartup({
  name: 'pages',
  phase: 'wire',
  place: 20,
  run: () => {
    showPage('edit');
    bindPageTabs();
  },
});
joinStartup({ name: 'version', phase: 'wire', place: 140, run: showVersion });
joinStartup({ name: 'site-link', phase: 'wire', place: 150, run: bindSiteLink });
joinStartup({
  name: 'log-clear',
  phase: 'wire',
  place: 200,
  run: () => byId('log-clear')?.addEventListener('click', clearEventLog),
});
joinStartup({ name: 'confirm-dialog', phase: 'wire', place: 260, run: bindConfirmDialog });
joinStartup({ name: 'dialog-keyboard', phase: 'wire', place: 265, run: bindDialogKeyboard });

function runStep(step: StartupStep): void {
  try {
    if (step.delayMs !== undefined) {
      window.setTimeout(step.run, step.delayMs);
    } else {
      step.run();
    }
  } catch (error) {
    // One broken step must not keep the rest of the page from starting.
    logEvent(`start-up step ${step.name} failed: ${error instanceof Error ? error.message : String(error)}`);
  }
}

/** The DOMContentLoaded handler: wires the whole page; runs once per load. */
export function onDomReady(): void {
  for (const step of startupSteps()) runStep(step);
}
