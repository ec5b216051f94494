/*
 * Loads the gauge with GaugeSound findable in its full build, its mute build or not at all, by
 * setting the process's DLL directory before the load. Opening therefore first checks that no
 * earlier copy is still loaded, and tearing down unloads it and restores the default search. The
 * icon's state can then be asked for directly.
 */
#include "frostpane_fixture.h"

#include <string>

#include "host/wide_path.h"

namespace frostpane_tests {

void Frostpane::find_sound(Sound sound) {
  std::string dir = testing_support::environment("GAUGESOUND_DIR");
  ASSERT_FALSE(dir.empty()) << "GAUGESOUND_DIR is not set";
  // The parent of the two builds holds no GaugeSound.dll itself.
  std::string path = dir + (sound == Sound::FULL ? "/full" : sound == Sound::MUTE ? "/mute" : "");
  wchar_t full[MAX_PATH];
  ASSERT_NE(GetFullPathNameW(host::widen(path).c_str(), MAX_PATH, full, nullptr), 0u);
  ASSERT_TRUE(SetDllDirectoryW(full));
}

void Frostpane::open(Sound sound) {
  // A module already in the process would be found by its name whatever directory is set, so the
  // chosen build would not matter.
  ASSERT_EQ(sound_loaded(), nullptr) << "GaugeSound left loaded by an earlier test";
  find_sound(sound);
  load("frostpane");
  // The import slots exist only once the gauge is loaded, so calls it makes during loading are not
  // recorded.
  ASSERT_TRUE(watch_library_calls(static_cast<HMODULE>(host.module_handle())));
}

void Frostpane::TearDown() {
  GaugeTest::TearDown();
  // Start the next test with GaugeSound unloaded, whatever this one left.
  for (int i = 0; i < 64 && sound_loaded(); ++i) FreeLibrary(sound_loaded());
  SetDllDirectoryA(nullptr);
}

double Frostpane::shown(HOST_VARIABLE* argument) {
  ICON_ELEMENT_800* i = icon();
  if (!i || !i->state_routine) {
    // ASSERT macros need a function returning void; this one returns a double, so it records the
    // failure and hands back -2.0.
    ADD_FAILURE() << "no icon with a state routine";
    return -2.0;
  }
  return i->state_routine(argument);
}

}  // namespace frostpane_tests
