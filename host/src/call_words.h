// Words for the log's calls: services and mouse events by their names.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// "SERVICE_EVALUATE (6)"; a number the framework does not name as itself.
std::string service_words(uint32_t number);
// "left press"; several flags joined with "+", an unknown one in hex.
std::string mouse_event_words(uint32_t event);

}  // namespace host
