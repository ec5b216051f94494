// A part that does not parse.
export const five = (;
