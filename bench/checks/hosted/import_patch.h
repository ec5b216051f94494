// The slots of a loaded module's import address table, found by the names
// it imports, and written: how the checks watch what a module calls.
#pragma once

#include <functional>

namespace bench {

// `found(index, slot)` for each import whose name is names[index].
void each_import(void* module, const char* const* names, int count, const std::function<void(int, void**)>& found);
// `found(slot)` for each slot of the import table that holds `routine`,
// however it was imported (by name or by number).
void each_import_slot(void* module, void* routine, const std::function<void(void**)>& found);
// `found(slot)` for each word of the module's writable data that holds
// `routine`: a pointer the module copied out of its import table at load
// (a table of routines set up by the runtime), which calls past it.
void each_data_pointer(void* module, void* routine, const std::function<void(void**)>& found);
// Writes one slot, making its page writable for the moment.
void write_slot(void** slot, void* value);

}  // namespace bench
