// The one check of what the child sends before the parent uses any of
// it: every field the protocol knows has the type and size its table
// says, so that a module that writes to the channel can make a check fail
// but never crash or mislead the parent.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace bench {

// Limits on what the child's records may hold.
constexpr size_t MAX_REPLY_TEXT = 1 << 16;    // one string, the trace apart
constexpr size_t MAX_REPLY_ITEMS = 1 << 16;   // one list
constexpr size_t MAX_REPLY_TRACE = 200 << 20;  // the trace lines of one reply

// "" when `body`, a reply, has the shape protocol.h gives it; else what
// is wrong ("causes is not a list of texts").
std::string reply_shape_fault(const nlohmann::json& body);
// The same for the head of an event (a frame).
std::string event_shape_fault(const nlohmann::json& head);

}  // namespace bench
