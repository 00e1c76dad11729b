// Imported first by a benchmark, before the end-to-end support reads the build
// folder: the first argument, else BUILD_DIR, else VESPARO_BUILD_DIR, else build/.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const given = process.argv[2] ?? process.env.BUILD_DIR ?? process.env.VESPARO_BUILD_DIR;
process.env.VESPARO_BUILD_DIR = path.resolve(given ?? path.join(root, 'build'));
