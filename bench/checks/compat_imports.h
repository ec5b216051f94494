// The functions a gauge may import: those that both Windows 95 and
// Windows NT 4 export, for the DLLs gauges use (compat_imports.cpp).
#pragma once

#include <string>

namespace bench {

// True when `dll` (any case) is in the table: the one list of the system
// DLLs a user's machine has, which a module may import.
bool system_dll(const std::string& dll);
// True when both systems export `function` from `dll`.
bool compat_import_exists(const std::string& dll, const std::string& function);

}  // namespace bench
