// The frost overlay against a model written from its services: values at
// the edges, the named cells, known and unknown services in any order.
#include <windows.h>

#include <cstdlib>

#include "host/wide_path.h"
#include "soak.h"

namespace {

using soak::Action;

const char* const CELLS[] = {"windshield_anti_ice", "windshield_anti_fog"};

struct FrostModel {
  bool bound = false, reset_done = false, shown = false;
  double low = 0, high = 0;
  int32_t cell[2] = {0, 0};
  int state = 0;  // the icon's state as the host last took it

  Action next(host::Random& r) {
    Action a;
    uint64_t k = r.below(100);
    if (k < 30) {
      a.kind = Action::SET;
      a.variable = r.below(2) ? 341 : 614;
      a.value = soak::boundary_value(r, a.variable == 341 ? std::vector<double>{-12.0, -20.0}
                                                          : std::vector<double>{3500.0, 4000.0});
    } else if (k < 42) {
      a.kind = Action::NAMED;
      a.name = CELLS[r.below(2)];
      static const int32_t values[] = {0, 0, 0, 1, -1, 2, INT32_MIN};
      a.cell = values[r.below(std::size(values))];
    } else if (k < 80) {
      a.kind = r.below(4) ? Action::UPDATE : Action::DRAW;
    } else {
      a.kind = Action::SERVICE;
      static const uint32_t services[] = {4, 6, 10, 12, 0, 1, 5, 7, 11, 13, 0x80000000u, 0xFFFFFFFFu};
      a.service = services[r.below(std::size(services))];
    }
    return a;
  }

  void evaluate() {
    // An unbound cell counts as on: no frost before set-up.
    bool off = bound && cell[0] == 0 && cell[1] == 0;
    shown = low < -12.0 && high > 3500.0 && off;
  }

  void service(uint32_t n) {
    switch (n) {
      case 4: bound = true; break;
      case 6: evaluate(); break;
      case 10:
        if (!reset_done) {
          reset_done = true;
          shown = false;
          if (bound) cell[0] = cell[1] = 0;
        }
        break;
      default: break;
    }
  }

  void apply(host::Host& h, const Action& a) {
    switch (a.kind) {
      case Action::SET:
        (a.variable == 341 ? low : high) = a.value;
        h.set_variable(a.variable, a.value);
        break;
      case Action::NAMED: {
        int i = a.name == CELLS[0] ? 0 : 1;
        cell[i] = a.cell;
        h.named(a.name) = a.cell;
        break;
      }
      case Action::UPDATE:
      case Action::DRAW:
        // The host evaluates (service 6) and then takes the icon's state.
        a.kind == Action::UPDATE ? h.update() : (void)h.frame();
        service(6);
        state = shown ? 1 : 0;
        break;
      case Action::SERVICE:
        h.service(a.service);
        service(a.service);
        break;
      default: break;
    }
  }

  std::string differs(host::Host& h) {
    int got = -2;
    for (const host::ElementView& e : h.elements())
      if (e.element->image_id == 4864) got = e.state;
    if (got != state) return "icon state " + std::to_string(got) + ", model " + std::to_string(state);
    for (int i = 0; i < 2; ++i) {
      int32_t v = h.has_named(CELLS[i]) ? h.named(CELLS[i]) : 0;
      if (v != cell[i]) return std::string(CELLS[i]) + " holds " + std::to_string(v) + ", model " + std::to_string(cell[i]);
    }
    return "";
  }
};

class FrostSoak : public testing_support::GaugeTest {};

TEST_F(FrostSoak, FrostpaneAgreesWithItsModel) {
  // With the stand-in sound module findable, as a host would have it.
  if (std::string dir = testing_support::environment("GAUGESOUND_DIR"); !dir.empty())
    SetDllDirectoryW(host::widen(dir + "/full").c_str());
  load("frostpane");
  FrostModel model;
  soak::run(host, model);
  SetDllDirectoryW(nullptr);
}

}  // namespace
