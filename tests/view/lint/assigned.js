// A part that assigns to a name it imports, which throws in the browser.
import { count } from './offer.js';
export function reset() { count = 0; }
