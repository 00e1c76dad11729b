// What the pedal's room adds to start-up: the connect buttons, the drawer's
// stream buttons, and the automatic connect at the end.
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

registerStartupStep('editor-connect', () => {
  onClick('editor-connect', () => void connectPedal());
});

registerStartupStep('stream-buttons', bindStreamButtons);

registerStartupStep('find-pedal', () => {
  void findPedal().then(() => {
    if (connection.pedalHidPath !== null) return connectPedal(true);
  });
});
