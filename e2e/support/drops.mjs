// Real Qt file drags into the running window, through the drop test build's
// socket: the program sends QDragEnterEvent, QDragMoveEvent and QDropEvent to
// its web view exactly as a desktop drag would reach it.
import path from 'node:path';
import { exchangeLine } from './lineSocket.mjs';
import { buildDir } from './program.mjs';

export const dropTestProgramPath = path.join(buildDir, 'tests/shell/vesparo-librarian-drop-test');

// The environment that opens the socket; `home` is the program's own home folder.
export function dropSocketEnv(home) {
  return { VESPARO_TEST_DROP_SOCKET: path.join(home, 'drop.sock') };
}

async function request(home, message) {
  const line = await exchangeLine(path.join(home, 'drop.sock'), JSON.stringify(message));
  if (line !== 'ok') throw new Error(`drag ${message.event}: ${line}`);
}

// One drag step at a point of the view, in its own (CSS) pixels.
export function drag(home, event, { paths = [], x = 0, y = 0 } = {}) {
  return request(home, { event, paths, x, y });
}

// Enter, move and drop at one point.
export async function dropFiles(home, paths, at) {
  await drag(home, 'enter', { paths, ...at });
  await drag(home, 'move', { paths, ...at });
  await drag(home, 'drop', { paths, ...at });
}
