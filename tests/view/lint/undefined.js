// A part that uses a name it neither defines nor imports.
export const shown = drawn + 1;
