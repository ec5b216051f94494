// A part that declares one name twice.
var step = 1;
var step = 2;
export { step };
