// The entry points of the process that hosts a module.
#pragma once

namespace bench {

// The request server (wire/protocol.h), started by the parent.
int serve_requests(int argc, char** argv);
// One check in this process, its findings on stdout, for replaying a seed.
int check_child(int argc, char** argv);

}  // namespace bench
