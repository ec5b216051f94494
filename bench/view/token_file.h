// The page's token kept per user and project in a private file, so that a
// link to the page lasts a restart of view; with the port it was served on.
#pragma once

#include <string>

namespace bench::view {

struct KeptToken {
  std::string token;  // 32 hexadecimal digits
  int port = 0;       // the port served on last, or 0
  std::string file;   // where it is kept, or "" when it is this run's only
};

// The token kept for `project` (a folder's absolute path) in
// $XDG_RUNTIME_DIR/gaugebench, else the user's cache, each file 0600 in a
// folder 0700: read when it is the user's own and private, else made anew,
// as it is with `fresh`. False with why when it cannot be kept; `out` then
// holds a token of this run only, as it always does on Windows.
bool keep_token(const std::string& project, bool fresh, KeptToken& out, std::string& error);

// Notes the port served on beside the token, for the next start.
void remember_port(const KeptToken& kept, int port);

}  // namespace bench::view
