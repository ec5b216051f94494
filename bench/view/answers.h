// The few shapes of an answer the page's server gives: words, JSON, an action's outcome.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "view/deadline_server.h"

namespace bench::view {

inline void answer(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text + "\n", "text/plain; charset=utf-8");
}

inline void answer_json(httplib::Response& res, const nlohmann::json& j) {
  res.set_content(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

// An action's {"ok", "error"}, with `refused` as the status when not ok.
inline void answer_outcome(httplib::Response& res, const nlohmann::json& r, int refused) {
  if (!r["ok"]) res.status = refused;
  answer_json(res, r);
}

}  // namespace bench::view
