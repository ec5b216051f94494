// Expectations on records read from a module file, shared by the gauges'
// record tests: each gauge's test is then a table of its own values.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "module_files.h"

namespace testing_support {

void expect_system_imports(const ModuleFile& f, const std::vector<std::string>& allowed);

// Linkage and ImportTable of a module with one gauge.
void expect_linkage(const ModuleFile& f, uint32_t module_version);

// A version-610 header: its seven routines in code, zero words in place.
void expect_header_610(const ModuleFile& f, uint32_t header, const std::string& name, uint32_t gauge_size);

struct ElementRow {
  const char* name;
  uint32_t kind, image, x, y, flags;
  uint32_t count = 0, var = 0;
  bool failures = false, children = false, routine = false;
};

// A version-610 element and, when it has one, its failure list.
void expect_element_610(const ModuleFile& f, uint32_t header, uint32_t element, const ElementRow& row,
                        uint32_t failure_response);

struct AreaRow {
  uint32_t kind;
  int32_t x, y, w, h, cursor;
  uint32_t mask;
  bool handler;
};

// The mouse-area list at `areas`, entry by entry.
void expect_areas(const ModuleFile& f, uint32_t areas, const std::vector<AreaRow>& rows);

// The file address of a record the loaded module showed at `p`.
uint32_t file_va(const ModuleFile& f, const host::Host& h, const void* p);

}  // namespace testing_support
