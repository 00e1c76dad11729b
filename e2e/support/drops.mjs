// Real Qt file drags into the running window, through the drop test build's
// socket: the program sends QDragEnterEvent, QDragMoveEvent and QDropEvent to
// its web view exactly as a desktop drag would reach it.
import net from 'node:net';
import path from 'node:path';
import { buildDir } from './program.mjs';

export const dropTestProgramPath = path.join(buildDir, 'tests/shell/vesparo-librarian-drop-test');

// The environment that opens the socket; `home` is the program's own home folder.
export function dropSocketEnv(home) {
  return { VESPARO_TEST_DROP_SOCKET: path.join(home, 'drop.sock') };
}

function request(home, message) {
  return new Promise((resolve, reject) => {
    const socket = net.createConnection(path.join(home, 'drop.sock'));
    let answer = '';
    socket.on('error', reject);
    socket.on('data', (chunk) => {
      answer += chunk;
      const end = answer.indexOf('\n');
      if (end >= 0) {
        socket.end();
        const line = answer.slice(0, end);
        if (line === 'ok') resolve();
        else reject(new Error(`drag ${message.event}: ${line}`));
      }
    });
    socket.on('connect', () => socket.write(`${JSON.stringify(message)}\n`));
  });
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
