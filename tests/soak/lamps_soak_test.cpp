// The lamp blocks against models written from their tables.
#include "soak.h"

namespace {

using soak::Action;
using testing_support::GaugeTest;

// Compared directly with the state the host reports for each element; differs() starts from -2,
// which is neither, so a lamp missing from the host's list is a mismatch.
constexpr int LIT = 0, DARK = -1;

// Clicks land in an area, on its edges, just outside it, or anywhere.
Action lamp_block_action(host::Random& r, uint32_t upper_var, uint32_t lower_var,
                         const std::vector<double>& edges) {
  Action a;
  // Out of a hundred draws about 30 set a variable, 15 click, 45 update, 7 draw and 3 kill and
  // install.
  uint64_t k = r.below(100);
  if (k < 30) {
    a.kind = Action::SET;
    a.variable = r.below(2) ? upper_var : lower_var;
    a.value = soak::boundary_value(r, edges);
  } else if (k < 45) {
    // Each area covers 50 pixels from its origin: (49, 49) and (49, 155) are the last points
    // inside, (50, 10), (10, 50), (10, 105) and (10, 156) the first ones out.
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
    // One batch in eight may run up to 260 updates, enough to outlast the door's 200-update hold;
    // the others run 1 to 4.
    a.count = r.below(8) ? 1 + int(r.below(4)) : 1 + int(r.below(260));
  } else if (k < 97) {
    a.kind = Action::DRAW;
  } else {
    a.kind = Action::CYCLE;
  }
  return a;
}

bool in_box(int x, int y, int bx, int by) { return x >= bx && y >= by && x < bx + 50 && y < by + 50; }

// What both lamp blocks share: an upper lamp (image 8195, area at 0,0) and
// a lower one (8192, area at 0,106), tested for ten updates by a press;
// the host evaluates both icons inside each update, before the counting.
// Model supplies set(variable, value), evaluate(), count() and describe().
template <class Model>
struct LampBlock {
  int32_t upper_test = 0, lower_test = 0;
  int upper = DARK, lower = DARK;  // states as last evaluated

  // The cast holds only because each model derives from LampBlock of itself; it reaches the
  // model's methods without virtual calls.
  Model& model() { return static_cast<Model&>(*this); }

  void apply(host::Host& h, const Action& a) {
    switch (a.kind) {
      case Action::SET:
        model().set(a.variable, a.value);
        h.set_variable(a.variable, a.value);
        break;
      case Action::CLICK: {
        bool hit = h.click(a.x, a.y);
        EXPECT_EQ(hit, in_box(a.x, a.y, 0, 0) || in_box(a.x, a.y, 0, 106)) << soak::describe(a);
        // A press sets only the counter. The lamp states stay as last evaluated until an update or
        // draw, and differs() expects the same of the module right after the click.
        if (in_box(a.x, a.y, 0, 0)) upper_test = 10;
        else if (in_box(a.x, a.y, 0, 106)) lower_test = 10;
        break;
      }
      case Action::UPDATE:
        for (int i = 0; i < a.count; ++i) {
          h.update();
          model().evaluate();
          model().count();
        }
        break;
      case Action::DRAW:
        h.draw();
        // A draw evaluates but does not count, so drawing uses up neither the test nor the hold.
        model().evaluate();
        break;
      // The model changes nothing here: values, test counters and hold must survive a kill and
      // install in the module too.
      case Action::CYCLE:
        h.kill();
        h.install();
        break;
      default: break;
    }
  }

  void count_tests() {
    if (lower_test > 0) --lower_test;
    if (upper_test > 0) --upper_test;
  }

  std::string differs(host::Host& h) {
    int got_upper = -2, got_lower = -2;
    for (const host::ElementView& e : h.elements()) {
      if (e.element->image_id == 8195) got_upper = e.state;
      if (e.element->image_id == 8192) got_lower = e.state;
    }
    if (got_upper == upper && got_lower == lower) return "";
    return "upper " + std::to_string(got_upper) + " lower " + std::to_string(got_lower) + ", model upper " +
           std::to_string(upper) + " lower " + std::to_string(lower) + " (" + model().describe() + ", tests " +
           std::to_string(upper_test) + "/" + std::to_string(lower_test) + ")";
  }
};

// Reverser lamps: both on variable 163.
struct ThrustModel : LampBlock<ThrustModel> {
  double v = 0;

  Action next(host::Random& r) { return lamp_block_action(r, 163, 163, {-1.0, -2000.0, 0.0}); }
  void set(uint32_t, double value) { v = value; }
  void evaluate() {
    // Written as a negated "greater than" so that NaN lights both lamps. At -1500 the upper lamp
    // is dark and the lower lit; at exactly -2000 both are lit.
    upper = upper_test > 0 || !(v > -2000.0) ? LIT : DARK;
    lower = lower_test > 0 || !(v > -1.0) ? LIT : DARK;
  }
  void count() { count_tests(); }
  std::string describe() { return "v = " + std::to_string(v); }
};

// Door and slat lamps: the door's travel window and its 200-update hold.
struct HatchModel : LampBlock<HatchModel> {
  int32_t hold = 0;
  // The counting uses this float copy while the lamp tests the double. 15999.9999 rounds to 16000
  // as a float, so the hold already runs down while the double is still inside the window.
  float door_last = 0.0f;
  double door_v = 0, slat_v = 0;

  Action next(host::Random& r) {
    return lamp_block_action(r, 332, 328, {0.0, 3.0, 16000.0, 1.5, 15999.9999, 16000.0001});
  }
  void set(uint32_t variable, double value) { (variable == 332 ? door_v : slat_v) = value; }
  void evaluate() {
    lower = lower_test > 0 || slat_v > 0.0 ? LIT : DARK;
    door_last = float(door_v);
    // The hold matters only above 16000, since 16000 itself is in the window. After an update at
    // 0, a jump to 16001 stays lit for 200 updates and is dark on the next. NaN fails every
    // comparison, leaving only the test to light the lamp.
    bool lit = upper_test > 0 || (door_v >= 3.0 && door_v <= 16000.0) || (hold > 0 && door_v >= 16000.0);
    upper = lit ? LIT : DARK;
  }
  void count() {
    // NaN counts as closed here and reloads the hold. Between 0 and 16000 the hold keeps its
    // value.
    if (!(door_last > 0.0f)) hold = 200;
    count_tests();
    if (door_last >= 16000.0f && hold > 0) --hold;
  }
  std::string describe() { return "door v " + std::to_string(door_v) + ", hold " + std::to_string(hold); }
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
