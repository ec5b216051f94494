// The words before every message: none (host/message_words.h). Alone in
// its file, so that a program that brings its own takes this one not.
#include "host/message_words.h"

namespace host {

const char* message_prefix() { return ""; }

}  // namespace host
