/// <reference types="node" />
// Parts of the page reach later parts through events, never by importing them
// back: a cycle here fails the page's tests, between files or between rooms.
// A room is a folder of web/src/main, or the mirror (web/src/mirror). The frame
// (the top-level files of web/src/main, with the dictionary) and the preset's
// data (web/src/main/preset) are the floor every room stands on: a floor module
// imports no room. The entry and the test handles sit above every room.
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, relative, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';

const SRC = resolve(__dirname, '../src');

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.ts$/.test(name) && !name.endsWith('.d.ts') ? [path] : [];
  });
}

function resolveImport(from: string, target: string): string | null {
  if (!target.startsWith('.')) return null;
  const base = resolve(dirname(from), target);
  for (const candidate of [base, `${base}.ts`, join(base, 'index.ts')]) {
    try {
      if (statSync(candidate).isFile()) return candidate;
    } catch {
      // try the next form
    }
  }
  return null;
}

/** Imports that run at load: type-only imports are left out, they vanish in the build. */
export function importGraph(files: string[]): Map<string, string[]> {
  const graph = new Map<string, string[]>();
  const pattern = /^\s*(import|export)\s+(type\s+)?(?:([^'";]*?)\sfrom\s+)?['"]([^'"]+)['"]/gm;
  for (const file of files) {
    const text = readFileSync(file, 'utf8');
    const targets: string[] = [];
    for (const m of text.matchAll(pattern)) {
      if (m[2] || (m[3] !== undefined && onlyTypes(m[3]))) continue;
      const target = resolveImport(file, m[4]);
      if (target) targets.push(target);
    }
    graph.set(file, targets);
  }
  return graph;
}

/** `{ type A, type B }`: every name is a type, so the import vanishes too. */
function onlyTypes(clause: string): boolean {
  const names = /^\{([^}]*)\}$/
    .exec(clause.trim())?.[1]
    .split(',')
    .map((n) => n.trim())
    .filter(Boolean);
  return names !== undefined && names.length > 0 && names.every((n) => n.startsWith('type '));
}

export function findCycle(graph: Map<string, string[]>): string[] | null {
  const state = new Map<string, 'open' | 'done'>();
  const stack: string[] = [];
  const visit = (node: string): string[] | null => {
    state.set(node, 'open');
    stack.push(node);
    for (const next of graph.get(node) ?? []) {
      if (state.get(next) === 'open') return [...stack.slice(stack.indexOf(next)), next];
      if (!state.has(next)) {
        const found = visit(next);
        if (found) return found;
      }
    }
    stack.pop();
    state.set(node, 'done');
    return null;
  };
  for (const node of graph.keys()) {
    if (!state.has(node)) {
      const found = visit(node);
      if (found) return found;
    }
  }
  return null;
}

/** The room a file belongs to, or null for what is no room (style sheets). */
type RoomOf = (file: string) => string | null;

const ENTRY = new Set(['main/main.ts', 'main/testHandles.ts']);
const FLOORS = new Set(['frame', 'preset']);

function pageRoom(file: string): string | null {
  const path = relative(SRC, file);
  if (!path.endsWith('.ts')) return null;
  if (ENTRY.has(path)) return 'entry';
  const [top, sub, more] = path.split('/');
  if (top === 'i18n') return 'frame';
  if (top === 'mirror') return 'mirror';
  if (top !== 'main') return null;
  return more === undefined ? 'frame' : sub;
}

/** Room → the rooms it imports, each arrow with one file import that makes it. */
export function roomArrows(files: Map<string, string[]>, roomOf: RoomOf): Map<string, Map<string, string>> {
  const arrows = new Map<string, Map<string, string>>();
  for (const [file, targets] of files) {
    const from = roomOf(file);
    if (from === null) continue;
    if (!arrows.has(from)) arrows.set(from, new Map());
    for (const target of targets) {
      const to = roomOf(target);
      if (to === null || to === from || arrows.get(from)!.has(to)) continue;
      arrows.get(from)!.set(to, `${file} → ${target}`);
    }
  }
  return arrows;
}

/** A cycle between rooms, each step shown with the file import behind it; null when there is none. */
export function findRoomCycle(files: Map<string, string[]>, roomOf: RoomOf): string[] | null {
  const arrows = roomArrows(files, roomOf);
  const cycle = findCycle(new Map([...arrows].map(([room, to]) => [room, [...to.keys()]])));
  return cycle && cycle.slice(1).map((to, i) => `${cycle[i]} → ${to} (${arrows.get(cycle[i])!.get(to)})`);
}

/** Imports from a floor module into a room. */
export function floorBreaches(files: Map<string, string[]>, roomOf: RoomOf, floors: ReadonlySet<string>): string[] {
  const breaches: string[] = [];
  for (const [file, targets] of files) {
    if (!floors.has(roomOf(file) ?? '')) continue;
    for (const target of targets) {
      const to = roomOf(target);
      if (to !== null && !floors.has(to)) breaches.push(`${file} → ${target}`);
    }
  }
  return breaches;
}

describe('import graph of the page', () => {
  it('finds a cycle when there is one', () => {
    const graph = new Map([
      ['a', ['b']],
      ['b', ['c']],
      ['c', ['a']],
    ]);
    expect(findCycle(graph)).toEqual(['a', 'b', 'c', 'a']);
    expect(
      findCycle(
        new Map([
          ['a', ['b']],
          ['b', []],
        ]),
      ),
    ).toBeNull();
  });

  it('finds a cycle between rooms whose files form none, and a floor module that imports a room', () => {
    const files = new Map([
      ['banks/grid', ['editor/knob', 'preset/image']],
      ['editor/knob', ['preset/image']],
      ['editor/cards', ['banks/picker']],
      ['banks/picker', ['preset/meta']],
      ['preset/meta', ['history/header', 'frame/dom', 'preset/image']],
      ['preset/image', []],
      ['history/header', ['frame/dom']],
      ['frame/dom', []],
    ]);
    const room = (file: string): string => file.split('/')[0];
    expect(findCycle(files)).toBeNull();
    expect(findRoomCycle(files, room)).toEqual([
      'banks → editor (banks/grid → editor/knob)',
      'editor → banks (editor/cards → banks/picker)',
    ]);
    expect(floorBreaches(files, room, new Set(['frame', 'preset']))).toEqual(['preset/meta → history/header']);

    files.set('editor/cards', []);
    files.set('preset/meta', ['frame/dom']);
    expect(findRoomCycle(files, room)).toBeNull();
    expect(floorBreaches(files, room, new Set(['frame', 'preset']))).toEqual([]);
  });

  it('leaves out imports of types only', () => {
    const dir = mkdtempSync(join(tmpdir(), 'import-graph-'));
    try {
      writeFileSync(join(dir, 'a.ts'), "import type { B } from './b';\nimport { type C, type D } from './c';\n");
      writeFileSync(join(dir, 'b.ts'), "import { type A, a } from './a';\n");
      writeFileSync(join(dir, 'c.ts'), "export {\n  c,\n} from './a';\n");
      const graph = importGraph(['a', 'b', 'c'].map((n) => join(dir, `${n}.ts`)));
      const rel = (path: string): string => relative(dir, path);
      expect([...graph].map(([file, targets]) => [rel(file), targets.map(rel)])).toEqual([
        ['a.ts', []],
        ['b.ts', ['a.ts']],
        ['c.ts', ['a.ts']],
      ]);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  it('has no cycle between files or rooms, and its floor imports no room', () => {
    const files = importGraph(sourceFiles(SRC));
    const shown = (path: string): string => relative(SRC, path);
    expect(findCycle(files)?.map(shown) ?? null).toBeNull();
    const shownFiles = new Map([...files].map(([file, targets]) => [shown(file), targets.map(shown)]));
    const room = (path: string): string | null => pageRoom(join(SRC, path));
    expect(findRoomCycle(shownFiles, room)).toBeNull();
    expect(floorBreaches(shownFiles, room, FLOORS)).toEqual([]);
  });
});
