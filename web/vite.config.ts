/// <reference types="vitest/config" />
import { defineConfig } from 'vitest/config';

// The window's engine is Chromium 102; the page must run there.
export default defineConfig({
  base: './',
  build: {
    target: 'chrome102',
    outDir: 'dist',
    emptyOutDir: true,
    assetsDir: 'assets',
    modulePreload: { polyfill: false },
  },
  test: {
    environment: 'jsdom',
    include: ['test/**/*.test.ts'],
    // A hung test still fails, but a slow one on a loaded two-core machine does not: there the
    // first test or hook of many files takes over 5 s just to load the page's modules, and the
    // wave tables take seconds to generate and compare.
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
