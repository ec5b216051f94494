// A part that imports the part that imports it.
import { two } from './cycle_two.js';
export const one = () => two;
