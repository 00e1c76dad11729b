// What the page's test suites share: the real document, a fake bridge, the
// event log's text and the clocks.
export * from './bridge';
export * from './eventLog';
export * from './page';
export * from './timing';
