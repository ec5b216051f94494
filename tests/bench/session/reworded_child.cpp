// The reworded child's words before every message (host/message_words.h):
// a test runs the bench with this child and finds it does the same.
#include "host/message_words.h"

namespace host {

const char* message_prefix() { return "[reworded] "; }

}  // namespace host
