// The spring-return switch against a model written from its tables: ticks
// that step, stall, jump, run back and wrap, and presses among them.
#include <cmath>

#include "soak.h"

namespace {

using soak::Action;

// Image ids of the two lever pictures; differs() tells the lever's position by which one is not
// hidden.
constexpr uint32_t LEVER_DOWN = 8195, LEVER_UP = 8192;

struct SwitchModel {
  bool up = false;
  uint32_t due = 0xFFFFFFFF;  // tick at which the lever drops; none at load
  size_t keys = 0;
  double tick = 0;

  // The tick as the switch reads it: truncated, low 32 bits; outside the
  // 64-bit range (NaN too) the conversion gives 0 in the low half.
  static uint32_t read(double v) {
    if (std::isnan(v) || std::fabs(v) >= 9223372036854775808.0) return 0;
    // Truncation comes first, so 108.99 reads as 108. fmod keeps the sign, hence the correction
    // below: -1 becomes 4294967295.
    double r = std::fmod(std::trunc(v), 4294967296.0);
    if (r < 0) r += 4294967296.0;
    return uint32_t(r);
  }

  Action next(host::Random& r) {
    Action a;
    uint64_t k = r.below(100);
    if (k < 40) {
      a.kind = Action::TICK;
      // Steps are relative to the current tick, with 9 landing exactly on the drop. After NaN each
      // step gives NaN again, until a draw from the odd values replaces it; from 9007199254740992
      // a step of 1 rounds back and the tick stalls.
      static const double moves[] = {1, 1, 1, 1, 0.5, 0, 2, 9, 10, 1000, -1, -9, -100000};
      if (r.below(20) == 0) {
        static const double odd[] = {0.0, 4294967295.0, 4294967296.0, -1.0, 108.99, 1e19, -1e19,
                                     std::numeric_limits<double>::quiet_NaN(), 9007199254740992.0};
        a.value = odd[r.below(std::size(odd))];
      } else {
        a.value = tick + moves[r.below(std::size(moves))];
      }
    } else if (k < 55) {
      a.kind = Action::CLICK;
      // The lever's area is 40 by 60: (39, 59) is its last point, (40, 30) and (20, 60) lie just
      // outside.
      static const std::pair<int, int> points[] = {{20, 30}, {0, 0}, {39, 59}, {40, 30}, {20, 60}, {59, 77}};
      auto p = points[r.below(std::size(points))];
      a.x = p.first;
      a.y = p.second;
    } else if (k < 92) {
      a.kind = Action::UPDATE;
      a.count = 1 + int(r.below(3));
    } else if (k < 97) {
      a.kind = Action::DRAW;
    } else {
      a.kind = Action::CYCLE;
    }
    return a;
  }

  void apply(host::Host& h, const Action& a) {
    switch (a.kind) {
      case Action::TICK:
        tick = a.value;
        h.set_variable(1, a.value);
        break;
      case Action::CLICK: {
        bool inside = a.x >= 0 && a.y >= 0 && a.x < 40 && a.y < 60;
        EXPECT_EQ(h.click(a.x, a.y), inside);
        if (inside) {
          // The lever rises on the press itself, without waiting for an update. A press while it
          // is up restarts the delay and sends another key event.
          up = true;
          due = read(tick) + 9;
          ++keys;
        }
        break;
      }
      case Action::UPDATE:
        for (int i = 0; i < a.count; ++i) {
          h.update();
          uint32_t now = read(tick);
          // Unsigned subtraction gives the ticks since the press across a wrap: pressed at
          // 4294967295, due is 8, tick 7 gives 8 and stays up, tick 8 gives 9 and drops. A tick
          // that runs back gives a huge difference, so the lever drops then as well.
          if (due != 0xFFFFFFFF && uint32_t(now - (due - 9)) >= 9) {
            up = false;
            due = 0xFFFFFFFF;
          }
        }
        break;
      case Action::DRAW: h.draw(); break;
      // The lever, its due tick and the key count carry over a kill and install.
      case Action::CYCLE:
        h.kill();
        h.install();
        break;
      default: break;
    }
  }

  std::string differs(host::Host& h) {
    bool down_shown = false, up_shown = false;
    for (const host::ElementView& e : h.elements()) {
      if (e.element->image_id == LEVER_DOWN) down_shown = !e.hidden;
      if (e.element->image_id == LEVER_UP) up_shown = !e.hidden;
    }
    // Exactly one picture may show, so both shown or both hidden fails whichever way the model
    // stands.
    if (up_shown != up || down_shown == up)
      return std::string("lever ") + (up_shown ? "up" : "down") + (down_shown == up_shown ? " (both alike)" : "") +
             ", model " + (up ? "up" : "down") + " (tick " + std::to_string(tick) + ", due " + std::to_string(due) +
             ")";
    if (h.key_events().size() != keys)
      return std::to_string(h.key_events().size()) + " key events, model " + std::to_string(keys);
    // Looking at the last event is enough, because this runs after every step and the count above
    // has just matched.
    if (!h.key_events().empty() && (h.key_events().back().event != 65910 || h.key_events().back().parameter != 0))
      return "key event other than 65910 with 0";
    return "";
  }
};

class SwitchSoak : public testing_support::GaugeTest {};

TEST_F(SwitchSoak, FlipswitchAgreesWithItsModel) {
  load("flipswitch");
  host.install();
  SwitchModel model;
  soak::run(host, model);
}

}  // namespace
