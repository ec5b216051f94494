// Holds the outside sound module GaugeSound from set-up to release.
#include <windows.h>

#include "frostpane.h"

typedef void(__stdcall* TERMINATE_SOUNDS)();

static const char SOUND_MODULE[] = "GaugeSound";

constinit HMODULE sound_handle = nullptr;
// References this gauge's own loads took; release frees exactly these, so
// a module found loaded by someone else is never freed from under them.
constinit int32_t sound_references = 0;

static void sound_load() {
  sound_handle = LoadLibraryA(SOUND_MODULE);
  if (sound_handle) ++sound_references;
}

// A handle kept from an earlier release also counts as held.
void sound_setup() {
  if (!sound_handle) sound_load();
}

void sound_find_or_load() {
  sound_handle = GetModuleHandleA(SOUND_MODULE);
  if (!sound_handle) sound_load();
}

void sound_release() {
  sound_find_or_load();
  if (!sound_handle) {
    sound_references = 0;
    return;
  }
  auto terminate = reinterpret_cast<TERMINATE_SOUNDS>(GetProcAddress(sound_handle, "TerminateSounds"));
  if (terminate) terminate();
  for (; sound_references > 0; --sound_references) FreeLibrary(sound_handle);
}
