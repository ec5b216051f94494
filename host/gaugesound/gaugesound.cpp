// Stand-in for the outside sound module GaugeSound. It plays nothing; it
// counts the calls of its one routine, where a test holding its own
// reference can read them through the export terminate_calls.
//
// TerminateSounds takes no arguments and returns nothing. It is __stdcall,
// exported undecorated; with no arguments stdcall and cdecl are the same
// call, so a caller may use either.
#include <windows.h>

#include <stdint.h>

extern "C" {
constinit volatile int32_t terminate_calls = 0;

void __stdcall TerminateSounds() { terminate_calls = terminate_calls + 1; }

// Linked without the C runtime: this is the image's entry point.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
}
