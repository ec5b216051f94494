// The element chain the host walks is the module's records as they stand
// at that walk: a walk kept from before is never taken for one that the
// module's writes have changed, and a broken chain is faulted each time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "module_files.h"
#include "panels.h"

namespace {

using namespace testing_support;

class Chain : public ::testing::Test {
 protected:
  host::Host h;
  ELEMENT_HEAD* background = nullptr;
  ELEMENT_HEAD* thrust = nullptr;  // the background's child
  ELEMENT_HEAD* unlock = nullptr;  // the thrust lamp's child

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(h.load(module_path("thrustlamp"), error)) << error;
    h.install();
    background = h.root();
    ASSERT_NE(background, nullptr);
    thrust = background->children[0];
    unlock = thrust->children[0];
    ASSERT_EQ(ids(), whole());
  }

  std::vector<uint32_t> ids() {
    std::vector<uint32_t> out;
    for (const host::ElementView& v : h.elements()) out.push_back(v.element->image_id);
    return out;
  }
  std::vector<uint32_t> whole() const { return {background->image_id, thrust->image_id, unlock->image_id}; }
  // Faults since `mark` that hold `words`.
  int faults_with(size_t mark, const std::string& words) const {
    int n = 0;
    for (size_t i = mark; i < h.faults().size(); ++i) n += h.faults()[i].find(words) != std::string::npos;
    return n;
  }
};

TEST_F(Chain, AChildListCutShortOrMovedIsSeenAtOnce) {
  ELEMENT_HEAD** list = thrust->children;
  list[0] = nullptr;
  EXPECT_EQ(ids(), (std::vector<uint32_t>{background->image_id, thrust->image_id}));
  list[0] = unlock;
  EXPECT_EQ(ids(), whole());
  thrust->children = nullptr;
  EXPECT_EQ(ids(), (std::vector<uint32_t>{background->image_id, thrust->image_id}));
  thrust->children = list;
  EXPECT_EQ(ids(), whole());
  EXPECT_TRUE(h.faults().empty());
}

TEST_F(Chain, ALoopIsFaultedAtEveryWalkUntilItIsGone) {
  ELEMENT_HEAD** list = thrust->children;
  list[0] = background;
  size_t mark = h.faults().size();
  EXPECT_EQ(ids(), (std::vector<uint32_t>{background->image_id, thrust->image_id}));
  EXPECT_EQ(ids(), (std::vector<uint32_t>{background->image_id, thrust->image_id}));
  EXPECT_EQ(faults_with(mark, "loops back"), 2);
  list[0] = unlock;
  mark = h.faults().size();
  EXPECT_EQ(ids(), whole());
  EXPECT_EQ(h.faults().size(), mark);
}

TEST_F(Chain, AnElementOfNoKindOrAListWithoutItsEndIsFaulted) {
  uint32_t kind = unlock->element_kind;
  unlock->element_kind = 7;
  size_t mark = h.faults().size();
  EXPECT_EQ(ids(), (std::vector<uint32_t>{background->image_id, thrust->image_id}));
  EXPECT_EQ(faults_with(mark, "has kind 7"), 1);
  unlock->element_kind = kind;
  EXPECT_EQ(ids(), whole());

  ELEMENT_HEAD** list = thrust->children;
  ELEMENT_HEAD* end = list[1];
  list[1] = reinterpret_cast<ELEMENT_HEAD*>(uintptr_t(0x12345678));
  mark = h.faults().size();
  ids();
  EXPECT_EQ(faults_with(mark, "no null end"), 1);
  list[1] = end;
  mark = h.faults().size();
  EXPECT_EQ(ids(), whole());
  EXPECT_EQ(h.faults().size(), mark);
}

// What a walk reports beside the elements is read at each walk too.
TEST_F(Chain, HiddenFlagsAndIconStatesAreTheirsNow) {
  h.set_variable(163, -1.0);  // the unlock lamp lit
  h.update();
  auto view = [&](ELEMENT_HEAD* e) {
    for (const host::ElementView& v : h.elements())
      if (v.element == e) return v;
    return host::ElementView{};
  };
  EXPECT_EQ(view(unlock).state, 0);
  EXPECT_FALSE(view(unlock).hidden);
  unlock->image_flags |= HIDE_ELEMENT;
  EXPECT_TRUE(view(unlock).hidden);
  unlock->image_flags &= ~HIDE_ELEMENT;
  h.set_variable(163, 0.0);
  h.update();
  EXPECT_EQ(view(unlock).state, -1);
  EXPECT_TRUE(h.faults().empty());
}

// variable_refresh finds an icon's own variable through the chain as it
// stands: an element that is an icon no longer owns it.
TEST_F(Chain, AnIconsOwnVariableIsRefusedToVariableRefreshWhileItIsAnIcon) {
  auto refresh = static_cast<const PANELS*>(h.panels_table())->variable_refresh;
  HOST_VARIABLE* own = host::icon_parts(h.header(), unlock).variable;
  size_t mark = h.faults().size();
  refresh(own);
  EXPECT_EQ(faults_with(mark, "own state_variable of icon " + std::to_string(unlock->image_id)), 1);
  ELEMENT_HEAD** list = thrust->children;
  list[0] = nullptr;  // out of the chain: a variable like any other
  mark = h.faults().size();
  refresh(own);
  EXPECT_EQ(h.faults().size(), mark);
  list[0] = unlock;
  uint32_t kind = unlock->element_kind;
  unlock->element_kind = STATIC_ELEMENT_KIND;  // in the chain, but no icon
  refresh(own);
  EXPECT_EQ(h.faults().size(), mark);
  unlock->element_kind = kind;
  refresh(own);
  EXPECT_EQ(faults_with(mark, "own state_variable"), 1);
}

}  // namespace
