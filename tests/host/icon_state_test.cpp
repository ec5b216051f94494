// An icon's state is the whole part of its value toward zero, for every
// value an icon of two images can show, and none for the rest.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "host/host.h"
#include "module_files.h"

namespace {

using namespace testing_support;

TEST(IconState, IsTheWholePartOfTheValueTowardZero) {
  host::Host h;
  std::string error;
  ASSERT_TRUE(h.load(module_path("flipswitch"), error)) << error;
  // A lever of two images, given a variable and no state routine: its
  // state is the variable's value.
  ELEMENT_HEAD* lever = nullptr;
  for (const host::ElementView& v : h.elements())
    if (v.element->element_kind == ICON_ELEMENT_KIND && !lever) lever = v.element;
  ASSERT_NE(lever, nullptr);
  host::IconParts parts = host::icon_parts(h.header(), lever);
  ASSERT_EQ(parts.image_count, 2u);
  ASSERT_EQ(parts.state_routine, nullptr);
  parts.variable->var_id = 900;
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value;
    int state;
  } cases[] = {
      {0.0, 0},   {-0.0, 0},  {0.5, 0},           {std::nextafter(1.0, 0.0), 0}, {1.0, 1},    {1.5, 1},
      {1.75, 1},  {std::nextafter(2.0, 0.0), 1},  {-0.25, 0},                    {-0.999, 0}, {-1.0, -1},
      {-7.0, -1}, {NaN, -1},  {2.0, -1},          {1e300, -1},
  };
  for (const Case& c : cases) {
    h.set_variable(900, c.value);
    size_t faults = h.faults().size();
    EXPECT_EQ(h.evaluate_icon(lever), c.state) << c.value;
    // Only a value past the images is a fault; a hidden one is not.
    EXPECT_EQ(h.faults().size() - faults, c.value >= 2.0 ? 1u : 0u) << c.value;
  }
  parts.variable->var_id = 0;
}

}  // namespace
