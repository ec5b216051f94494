// Paths are UTF-8 inside the bench and wide where they meet Windows, so
// that a module or scenario at any path can be opened.
#pragma once

#include <string>
#include <vector>

namespace host {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);

}  // namespace host
