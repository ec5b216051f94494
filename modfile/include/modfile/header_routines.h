// The seven routines of a version-610 gauge header, in field order, each
// with the name the host gives its call, so that the host and the checks
// of the file name them alike.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modfile/records32.h"

namespace modfile {

enum class HeaderRoutineKind : uint32_t { query, install, initialize, update, generate, draw, kill };

struct HeaderRoutineField {
  HeaderRoutineKind kind;
  const char* name;  // "install_routine"
  uint32_t Header32::*word;
};

inline constexpr HeaderRoutineField HEADER_ROUTINES[] = {
    {HeaderRoutineKind::query, "query_routine", &Header32::query_routine},
    {HeaderRoutineKind::install, "install_routine", &Header32::install_routine},
    {HeaderRoutineKind::initialize, "initialize_routine", &Header32::initialize_routine},
    {HeaderRoutineKind::update, "update_routine", &Header32::update_routine},
    {HeaderRoutineKind::generate, "generate_routine", &Header32::generate_routine},
    {HeaderRoutineKind::draw, "draw_routine", &Header32::draw_routine},
    {HeaderRoutineKind::kill, "kill_routine", &Header32::kill_routine},
};
constexpr size_t HEADER_ROUTINE_COUNT = sizeof HEADER_ROUTINES / sizeof HEADER_ROUTINES[0];
static_assert(HEADER_ROUTINE_COUNT == 7);

// The table is in the enum's order, so a routine's entry is at its number.
constexpr bool header_routines_in_order() {
  for (size_t i = 0; i < HEADER_ROUTINE_COUNT; ++i)
    if (size_t(HEADER_ROUTINES[i].kind) != i) return false;
  return true;
}
static_assert(header_routines_in_order());
constexpr const char* header_routine_name(HeaderRoutineKind k) { return HEADER_ROUTINES[size_t(k)].name; }

}  // namespace modfile
