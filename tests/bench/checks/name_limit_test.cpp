// The longest name a module may give has one length: a name one byte
// longer is refused alike by the host, which reads a variable's name, and
// by the checks of the records, which read the gauge's.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "checks/records.h"
#include "host/host.h"
#include "module_files.h"
#include "panels.h"

namespace {

using modfile::MAX_NAME_BYTES;

TEST(LongestName, OneByteLongerIsRefusedByTheHostAndTheChecksAlike) {
  host::Host h;
  std::string error;
  ASSERT_TRUE(h.load(testing_support::fixture_path("fault_none"), error)) << error;
  // The name and the variable record the host is given must lie in the
  // module: both go into its writable data, which is put back after.
  char* data = nullptr;
  const size_t room = MAX_NAME_BYTES + 2 + 4 + sizeof(HOST_VARIABLE);
  for (const modfile::PeSection& s : h.file().sections)
    if (!data && s.writable() && s.virtual_size >= room)
      data = static_cast<char*>(h.module_handle()) + s.virtual_address;
  ASSERT_NE(data, nullptr) << "the fixture has no writable section of " << room << " bytes";
  const std::vector<char> saved(data, data + room);
  auto* variable = reinterpret_cast<HOST_VARIABLE*>(data + (MAX_NAME_BYTES + 2 + 3) / 4 * 4);
  auto* ops = static_cast<PANELS*>(h.import_table()[0].import_table);

  for (size_t length : {MAX_NAME_BYTES - 1, MAX_NAME_BYTES, MAX_NAME_BYTES + 1}) {
    std::memset(data, 'A', length);
    data[length] = 0;
    std::memset(variable, 0, sizeof *variable);
    const size_t faults = h.faults().size();
    ops->variable_init_by_name(variable, data);
    const bool host_refused = h.faults().size() > faults;

    modfile::GaugeRecords r;
    r.head.name = modfile::word(data);
    bench::Findings found;
    bench::header_rules(h, r, found);
    bool checks_refused = false;
    for (const bench::Found& f : found.problems) checks_refused |= f.id == bench::FindingId::name_unended;

    const bool too_long = length > MAX_NAME_BYTES;
    EXPECT_EQ(host_refused, too_long) << length << " bytes";
    EXPECT_EQ(checks_refused, too_long) << length << " bytes";
    std::memcpy(data, saved.data(), saved.size());
  }
}

}  // namespace
