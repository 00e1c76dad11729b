// What the connect flow adds to start-up: the header's connect buttons, the
// drawer's stream buttons, and the automatic connect at the end. (The offline
// note's Connect is bound with the storage-mode buttons.)
import { connection } from '../connection';
import { onClick } from '../dom';
import { registerStartupStep } from '../startup';
import { connectPedal, disconnectPedal } from './connect';
import { findPedal } from './findPedal';
import { bindStreamButtons } from './streams';

registerStartupStep('connect-buttons', () => {
  onClick('hid-connect', () => void connectPedal());
  onClick('hid-disconnect', () => void disconnectPedal());
});

registerStartupStep('stream-buttons', bindStreamButtons);

registerStartupStep('find-pedal', () => {
  void findPedal().then(() => {
    if (connection.pedalHidPath !== null) return connectPedal(true);
  });
});
