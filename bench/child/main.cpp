// gaugebench-child: the program that hosts one module for the bench, the
// only part of the bench that runs in the module's process. The parent
// starts it; a person runs `__check` by hand to replay a seed.
#include <cstdio>
#include <cstring>

#include "child/child.h"
#include "modfile/file_io.h"

int main(int argc_in, char** argv_in) {
  modfile::ProgramArguments args(argc_in, argv_in);
  int argc = args.argc();
  char** argv = args.argv();
  if (argc >= 2 && !std::strcmp(argv[1], "__session")) return bench::serve_requests(argc - 2, argv + 2);
  if (argc >= 2 && !std::strcmp(argv[1], "__check")) return bench::check_child(argc - 2, argv + 2);
  std::fprintf(stderr,
               "gaugebench-child: this program hosts a module for gaugebench, which starts it; run gaugebench "
               "instead (gaugebench --help)\n");
  return 2;
}
