// A part that offers a name, and passes.
export let count = 0;
export function countUp() { count += 1; }
