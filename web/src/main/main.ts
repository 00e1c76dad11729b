// The page's script: the style sheet, then the parts of the page, then the
// start-up handler. A part that plugs into start-up is imported here so that
// its registerStartupStep calls run before DOMContentLoaded.
import '../styles/theme.css';
import '../styles/frame.css';
import '../styles/services.css';
import '../styles/storageMode.css';
import '../styles/appUpdate.css';
import '../styles/editor.css';
import '../styles/settings.css';
import './pedal/startupSteps';
import './pedal/storageManager';
import './pedal/storageMode';
import './pedal/driveWatcher';
import './pedal/appUpdate';
import './editor/editBuffer';
import './editor/liveLink';
import './editor/devHandle';
import './editor/editorCards';
import './editor/refreshEditor';
import './editor/viewHandle';
import './editor/undoHistory';
import './editor/header';
import './editor/headerName';
import './editor/headerSave';
import './editor/undoKeys';
import './editor/settingsStaging';
import './editor/quickWrite';
import './editor/midiLearn';
import './editor/settingsCards';
import '../mirror/initMirror';
import '../mirror/scope';
import '../mirror/scopeFullscreen';
import '../mirror/screenCapture';
import { onDomReady } from './startup';

window.addEventListener('DOMContentLoaded', onDomReady, { once: true });
