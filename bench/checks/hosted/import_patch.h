// The slots of a loaded module's import address table, found by the names
// it imports, and written: how the checks watch what a module calls.
#pragma once

#include <functional>

namespace bench {

// `found(index, slot)` for each import whose name is names[index].
void each_import(void* module, const char* const* names, int count, const std::function<void(int, void**)>& found);
// Writes one slot, making its page writable for the moment.
void write_slot(void** slot, void* value);

}  // namespace bench
