// One line out on a Unix socket, one line back: the talk of the simulator's
// control socket and of the drop test build's socket.
import net from 'node:net';

export function exchangeLine(socketPath, line) {
  return new Promise((resolve, reject) => {
    const socket = net.createConnection(socketPath);
    let answer = '';
    socket.on('error', reject);
    socket.on('data', (chunk) => {
      answer += chunk;
      const end = answer.indexOf('\n');
      if (end >= 0) {
        socket.end();
        resolve(answer.slice(0, end));
      }
    });
    socket.on('connect', () => socket.write(`${line}\n`));
  });
}
