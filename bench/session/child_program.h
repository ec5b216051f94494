// How the parent starts the program that hosts a module: on Windows that
// program itself, on Linux the same program under wine.
#pragma once

#include <string>
#include <vector>

namespace bench {

// The command line up to the child's own arguments: the launcher, if
// any, then the child program. GAUGEBENCH_CHILD names another child
// program (a test's stand-in, an installed kit's), GAUGEBENCH_WINE
// another launcher; otherwise the child beside this program, or where the
// build put it. `program`, when given, stands for the child program.
std::vector<std::string> child_command(const std::string& program = "");

// The prepared wine prefix and HOME the child runs with on Linux:
// GAUGEBENCH_WINE_PREFIX and GAUGEBENCH_WINE_HOME, or where the build put
// them; "" when neither says.
std::string wine_prefix();
std::string wine_home();

// Whether the child runs contained (session/sandbox.h on Linux): yes
// unless GAUGEBENCH_SANDBOX=off or sandbox_off() was called (--no-sandbox).
bool sandbox_wanted();
void sandbox_off();

}  // namespace bench
