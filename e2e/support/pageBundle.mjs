// Bundles a few of the page's own modules with the page's own bundler, so that a
// test can put them into the running program and call them there.
import { createRequire } from 'node:module';
import path from 'node:path';
import { root } from './program.mjs';

const esbuild = createRequire(path.join(root, 'web/package.json'))('esbuild');

export const pageSourceDir = path.join(root, 'web/src');

// `source` is a TypeScript module whose imports are relative to web/src; the
// returned script, evaluated in a page, leaves its exports on window[globalName].
export async function bundleForPage(globalName, source) {
  const result = await esbuild.build({
    stdin: { contents: source, resolveDir: pageSourceDir, loader: 'ts', sourcefile: `${globalName}.ts` },
    bundle: true,
    format: 'iife',
    globalName,
    target: 'chrome102',
    write: false,
    logLevel: 'silent',
  });
  // Playwright evaluates a text inside a function, so the name is handed to the window.
  return `${result.outputFiles[0].text}\nwindow.${globalName} = ${globalName};`;
}
