// The lamp blocks against models written from their tables.
#include "soak.h"

namespace {

using soak::Action;
using testing_support::GaugeTest;

constexpr int LIT = 0, DARK = -1;

// Clicks land in an area, on its edges, just outside it, or anywhere.
Action lamp_block_action(host::Random& r, uint32_t upper_var, uint32_t lower_var,
                         const std::vector<double>& edges) {
  Action a;
  uint64_t k = r.below(100);
  if (k < 30) {
    a.kind = Action::SET;
    a.variable = r.below(2) ? upper_var : lower_var;
    a.value = soak::boundary_value(r, edges);
  } else if (k < 45) {
    static const std::pair<int, int> points[] = {{10, 10}, {0, 0}, {49, 49}, {50, 10}, {10, 50}, {0, 106},
                                                 {49, 155}, {10, 156}, {10, 105}, {99, 204}, {-1, 0}};
    a.kind = Action::CLICK;
    if (r.below(4)) {
      auto p = points[r.below(std::size(points))];
      a.x = p.first;
      a.y = p.second;
    } else {
      a.x = int(r.below(120)) - 10;
      a.y = int(r.below(230)) - 10;
    }
  } else if (k < 90) {
    a.kind = Action::UPDATE;
    a.count = r.below(8) ? 1 + int(r.below(4)) : 1 + int(r.below(260));
  } else if (k < 97) {
    a.kind = Action::DRAW;
  } else {
    a.kind = Action::CYCLE;
  }
  return a;
}

bool in_box(int x, int y, int bx, int by) { return x >= bx && y >= by && x < bx + 50 && y < by + 50; }

// Reverser lamps: both on variable 163, tested for ten updates by a press.
struct ThrustModel {
  int32_t unlock_test = 0, thrust_test = 0;
  double v = 0;
  int thrust = DARK, unlock = DARK;  // states as last evaluated

  Action next(host::Random& r) { return lamp_block_action(r, 163, 163, {-1.0, -2000.0, 0.0}); }

  void evaluate() {
    thrust = thrust_test > 0 || !(v > -2000.0) ? LIT : DARK;
    unlock = unlock_test > 0 || !(v > -1.0) ? LIT : DARK;
  }

  void apply(host::Host& h, const Action& a) {
    switch (a.kind) {
      case Action::SET:
        v = a.value;
        h.set_variable(a.variable, a.value);
        break;
      case Action::CLICK: {
        bool hit = h.click(a.x, a.y);
        bool want = in_box(a.x, a.y, 0, 0) || in_box(a.x, a.y, 0, 106);
        EXPECT_EQ(hit, want) << soak::describe(a);
        if (in_box(a.x, a.y, 0, 0)) thrust_test = 10;
        else if (in_box(a.x, a.y, 0, 106)) unlock_test = 10;
        break;
      }
      case Action::UPDATE:
        for (int i = 0; i < a.count; ++i) {
          h.update();
          evaluate();
          if (unlock_test > 0) --unlock_test;
          if (thrust_test > 0) --thrust_test;
        }
        break;
      case Action::DRAW:
        h.draw();
        evaluate();
        break;
      case Action::CYCLE:
        h.kill();
        h.install();
        break;
      default: break;
    }
  }

  std::string differs(host::Host& h) {
    int got_thrust = -2, got_unlock = -2;
    for (const host::ElementView& e : h.elements()) {
      if (e.element->image_id == 8195) got_thrust = e.state;
      if (e.element->image_id == 8192) got_unlock = e.state;
    }
    if (got_thrust != thrust || got_unlock != unlock)
      return "thrust " + std::to_string(got_thrust) + " unlock " + std::to_string(got_unlock) + ", model thrust " +
             std::to_string(thrust) + " unlock " + std::to_string(unlock) + " (v = " + std::to_string(v) +
             ", tests " + std::to_string(thrust_test) + "/" + std::to_string(unlock_test) + ")";
    return "";
  }
};

// Door and slat lamps: the door's travel window and its 200-update hold.
struct HatchModel {
  int32_t slat_test = 0, door_test = 0, hold = 0;
  float door_last = 0.0f;
  double door_v = 0, slat_v = 0;
  int door = DARK, slat = DARK;

  Action next(host::Random& r) {
    return lamp_block_action(r, 332, 328, {0.0, 3.0, 16000.0, 1.5, 15999.9999, 16000.0001});
  }

  void evaluate() {
    slat = slat_test > 0 || slat_v > 0.0 ? LIT : DARK;
    door_last = float(door_v);
    bool lit = door_test > 0 || (door_v >= 3.0 && door_v <= 16000.0) || (hold > 0 && door_v >= 16000.0);
    door = lit ? LIT : DARK;
  }

  void apply(host::Host& h, const Action& a) {
    switch (a.kind) {
      case Action::SET:
        (a.variable == 332 ? door_v : slat_v) = a.value;
        h.set_variable(a.variable, a.value);
        break;
      case Action::CLICK: {
        bool hit = h.click(a.x, a.y);
        EXPECT_EQ(hit, in_box(a.x, a.y, 0, 0) || in_box(a.x, a.y, 0, 106)) << soak::describe(a);
        if (in_box(a.x, a.y, 0, 0)) door_test = 10;
        else if (in_box(a.x, a.y, 0, 106)) slat_test = 10;
        break;
      }
      case Action::UPDATE:
        for (int i = 0; i < a.count; ++i) {
          h.update();
          evaluate();
          if (!(door_last > 0.0f)) hold = 200;
          if (slat_test > 0) --slat_test;
          if (door_test > 0) --door_test;
          if (door_last >= 16000.0f && hold > 0) --hold;
        }
        break;
      case Action::DRAW:
        h.draw();
        evaluate();
        break;
      case Action::CYCLE:
        h.kill();
        h.install();
        break;
      default: break;
    }
  }

  std::string differs(host::Host& h) {
    int got_door = -2, got_slat = -2;
    for (const host::ElementView& e : h.elements()) {
      if (e.element->image_id == 8195) got_door = e.state;
      if (e.element->image_id == 8192) got_slat = e.state;
    }
    if (got_door != door || got_slat != slat)
      return "door " + std::to_string(got_door) + " slat " + std::to_string(got_slat) + ", model door " +
             std::to_string(door) + " slat " + std::to_string(slat) + " (door v " + std::to_string(door_v) +
             ", hold " + std::to_string(hold) + ")";
    return "";
  }
};

class LampSoak : public GaugeTest {};

TEST_F(LampSoak, ThrustlampAgreesWithItsModel) {
  load("thrustlamp");
  host.install();
  ThrustModel model;
  soak::run(host, model);
}

TEST_F(LampSoak, HatchlampAgreesWithItsModel) {
  load("hatchlamp");
  host.install();
  HatchModel model;
  soak::run(host, model);
}

}  // namespace
