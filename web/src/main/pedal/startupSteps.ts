// What the connect flow adds to start-up: the header's connect buttons, the
// drawer's stream buttons, and the automatic connect at the end. (The offline
// note's Connect is bound with the storage-mode buttons.)
import { connection } from '../connection';
import { onClick } from '../dom';
import { joinStartup } from '../startup';
import { connectPedal, disconnectPedal } from './connect';
import { findPedal } from './findPedal';
import { bindStreamButtons } from './streams';

joinStartup({
  name: 'connect-buttons',
  phase: 'listen',
  place: 30,
  run: () => {
    onClick('hid-connect', () => void connectPedal());
    onClick('hid-disconnect', () => void disconnectPedal());
  },
});

joinStartup({ name: 'stream-buttons', phase: 'wire', place: 290, run: bindStreamButtons });

joinStartup({
  name: 'find-pedal',
  phase: 'connect',
  place: 10,
  run: () => {
    void findPedal().then(() => {
      if (connection.pedalHidPath !== null) return connectPedal(true);
    });
  },
});
