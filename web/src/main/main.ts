// The page's script: the style sheet, then the parts of the page from the
// lowest room up (a part imports only rooms below its own), then the start-up
// handler. Loading a part is what joins its start-up steps and its event
// subscriptions, before DOMContentLoaded.
import '../styles/theme.css';
import '../styles/frame.css';
import '../styles/services.css';
import '../styles/storageMode.css';
import '../styles/appUpdate.css';
import '../styles/editor.css';
import '../styles/storagePages.css';
import '../styles/dropImport.css';
import '../styles/banks.css';
import '../styles/library.css';
import '../styles/settings.css';
import '../mirror/initMirror';
import '../mirror/scope';
import '../mirror/scopeFullscreen';
import '../mirror/screenCapture';
import './editor/editBuffer';
import './editor/presetResync';
import './editor/liveLink';
import './editor/editorCards';
import './editor/refreshEditor';
import './history/undoHistory';
import './history/droppedSound';
import './history/header';
import './history/headerName';
import './history/headerSave';
import './history/undoKeys';
import './pedal/startupSteps';
import './pedal/storageManager';
import './pedal/storageMode';
import './pedal/driveWatcher';
import './pedal/appUpdate';
import './settings/settingsStaging';
import './settings/quickWrite';
import './settings/midiLearn';
import './settings/settingsCards';
import './banks/saveAs';
import './banks/bankTable';
import './banks/audition';
import './banks/bankGrid';
import './manager/storagePage';
import './manager/firmwarePage';
import './manager/dropImport';
import './manager/slotList';
import './manager/slotTransfer';
import './manager/libraryList';
import './manager/restoreDialog';
import './manager/backups';
import './manager/libraryStartup';
import './closeQuestion';
import './testHandles';
import { onDomReady } from './startup';

window.addEventListener('DOMContentLoaded', onDomReady, { once: true });
