// The workshop page: the gauge as the host draws it, pushed by the server
// as a stream of messages; every action goes back as one scenario step line.
// Each part sets itself up as it is imported, in this order: the module
// shown first (it asks for the module list), then what hooks onto it.
import './panel.js';
import './fragment.js';
import './inspector.js';
import './areas.js';
import './checks.js';
import './coverage.js';
import './keys.js';
import './reload.js';
import './scenario.js';
import './stage.js';
