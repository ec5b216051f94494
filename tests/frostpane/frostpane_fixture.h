// frostpane driven through the host, with the stand-in GaugeSound made
// findable (the full or the mute build) or absent, and the gauge's library
// calls watched.
#pragma once

#include <windows.h>

#include <initializer_list>

#include "gauge_fixture.h"
#include "library_calls.h"

namespace frostpane_tests {

constexpr uint32_t BACKGROUND = 5120;
constexpr uint32_t ICE = 4864;  // image 0 black, image 1 (4865) the frost
constexpr uint32_t FROST = 4865;
constexpr const char* ANTI_ICE = "windshield_anti_ice";
constexpr const char* ANTI_FOG = "windshield_anti_fog";

// Where LoadLibraryA("GaugeSound") finds the module, if anywhere.
enum class Sound { FULL, MUTE, ABSENT };

class Frostpane : public testing_support::GaugeTest {
 protected:
  void SetUp() override { open(Sound::FULL); }
  void TearDown() override;

  // Makes GaugeSound findable as `sound` says, then loads the gauge.
  void open(Sound sound);
  static void find_sound(Sound sound);
  static HMODULE sound_loaded() { return GetModuleHandleA("GaugeSound"); }

  void services(std::initializer_list<uint32_t> numbers) {
    for (uint32_t n : numbers) host.service(n);
  }
  void weather(double low, double high) {
    host.set_variable(341, low);
    host.set_variable(614, high);
  }
  void cells(int32_t ice, int32_t fog) {
    host.named(ANTI_ICE) = ice;
    host.named(ANTI_FOG) = fog;
  }
  // The icon's state routine, asked directly: no service is sent first.
  double shown(HOST_VARIABLE* argument = nullptr);
  ICON_ELEMENT_800* icon() { return reinterpret_cast<ICON_ELEMENT_800*>(element(ICE)); }
};

}  // namespace frostpane_tests
