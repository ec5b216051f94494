/*
 * Drives a module through the host and turns what the host recorded into test results. A test
 * loads its module first, then looks up elements by image id, filters the call log or compares a
 * frame with a bitmap. TearDown reports the recorded faults before it unloads the module.
 */
#include "gauge_fixture.h"

namespace testing_support {

uint32_t word(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

void GaugeTest::load(const std::string& name) {
  std::string error;
  ASSERT_TRUE(host.load(module_path(name), error)) << error;
}

void GaugeTest::TearDown() {
  for (const std::string& f : host.faults()) ADD_FAILURE() << "host fault: " << f;
  host.unload();
}

ELEMENT_HEAD* GaugeTest::element(uint32_t image_id) {
  for (const host::ElementView& v : host.elements())
    if (v.element->image_id == image_id) return v.element;
  // This failure does not stop the test, so the caller goes on with a null pointer.
  ADD_FAILURE() << "no element with image " << image_id;
  return nullptr;
}

int GaugeTest::state(uint32_t image_id) {
  for (const host::ElementView& v : host.elements())
    if (v.element->image_id == image_id) return v.state;
  ADD_FAILURE() << "no element with image " << image_id;
  return -2;
}

std::vector<host::Call> GaugeTest::ops(size_t mark) const {
  std::vector<host::Call> out;
  // The mark is an index into the full call log, not into the filtered list, so it has to be taken
  // from the size of calls().
  for (size_t i = mark; i < host.calls().size(); ++i)
    if (host.calls()[i].op) out.push_back(host.calls()[i]);
  return out;
}

std::vector<std::string> GaugeTest::op_names(size_t mark) const {
  std::vector<std::string> out;
  for (const host::Call& c : ops(mark)) out.push_back(c.name);
  return out;
}

::testing::AssertionResult GaugeTest::shows(const host::Frame& f, int x, int y, int w, int h, uint32_t id, int bx,
                                            int by) {
  const host::Bitmap* b = host.image(id);
  if (!b) return ::testing::AssertionFailure() << "bitmap " << id << " missing";
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      // The pixel's index is looked up in the palette. With width 10, bx 3 and by 2, row 1 and col
      // 4 read index (2 + 1) * 10 + 3 + 4 = 37.
      uint32_t want = b->palette[b->indices[size_t(by + row) * b->width + bx + col]];
      uint32_t got = f.pixel(x + col, y + row);
      if (want != got)
        return ::testing::AssertionFailure() << "pixel " << x + col << "," << y + row << " is " << std::hex << got
                                             << ", bitmap " << std::dec << id << " has " << std::hex << want;
    }
  return ::testing::AssertionSuccess();
}

}  // namespace testing_support
