// A part that imports a name the other part does not export.
import { three } from './cycle_two.js';
export const four = three;
