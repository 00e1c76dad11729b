// What the end-to-end suites share: the program and the simulated pedal they
// drive, reads of the page and of the pedal, dropped files, long jobs and page bundles.
export * from './display.mjs';
export * from './drops.mjs';
export * from './longJobs.mjs';
export * from './page.mjs';
export * from './pageBundle.mjs';
export * from './program.mjs';
export * from './simulator.mjs';
export * from './suite.mjs';
export * from './withPedal.mjs';
