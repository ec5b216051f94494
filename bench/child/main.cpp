// gaugebench-child: the program that hosts one module for the bench, the
// only part of the bench that runs in the module's process. The parent
// starts it; a person runs `__check` by hand to replay a seed.
#include <cstdio>
#include <cstring>

#include <string>
#include <vector>

#include "child/child.h"
#include "host/wide_path.h"

int main(int, char**) {
  // UTF-8 arguments, so that a module at any path can be named.
  std::vector<std::string> args = host::utf8_arguments();
  std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  int argc = int(args.size());
  char** argv = pointers.data();
  if (argc >= 2 && !std::strcmp(argv[1], "__session")) return bench::session_child(argc - 2, argv + 2);
  if (argc >= 2 && !std::strcmp(argv[1], "__check")) return bench::check_child(argc - 2, argv + 2);
  std::fprintf(stderr,
               "gaugebench-child: this program hosts a module for gaugebench, which starts it; run gaugebench "
               "instead (gaugebench --help)\n");
  return 2;
}
