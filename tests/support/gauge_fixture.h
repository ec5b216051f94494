// A test that drives one built module through the host stand-in. Every
// test ends by checking that the host saw no fault: no trapped slot, no
// bad record, no missing bitmap.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "module_files.h"

namespace testing_support {

class GaugeTest : public ::testing::Test {
 protected:
  host::Host host;

  // Loads GAUGE_MODULE_DIR/NAME.gau; fails the test when it cannot.
  void load(const std::string& name);
  void TearDown() override;

  // The element whose image_id is `image_id`.
  ELEMENT_HEAD* element(uint32_t image_id);
  // An icon's state as the host last evaluated it.
  int state(uint32_t image_id);
  // The host operations the module called, names only, since `mark`.
  std::vector<std::string> op_names(size_t mark = 0) const;
  std::vector<host::Call> ops(size_t mark = 0) const;
  void updates(int n) {
    for (int i = 0; i < n; ++i) host.update();
  }
  // Whether every pixel of the frame's box x,y,w,h equals bitmap `id`'s
  // pixels at bx,by of that bitmap.
  ::testing::AssertionResult shows(const host::Frame& f, int x, int y, int w, int h, uint32_t id, int bx = 0,
                                   int by = 0);
};

uint32_t word(const void* p);

}  // namespace testing_support
