// Rewrites src/mirror/waveDataPacked.ts from the wave generator.
// Run with `npm run generate:waves`.
import { writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { waveDataModuleText } from '../src/mirror/generate/waveDataModule';

const target = fileURLToPath(new URL('../src/mirror/waveDataPacked.ts', import.meta.url));
writeFileSync(target, waveDataModuleText());
console.log(`wrote ${target}`);
