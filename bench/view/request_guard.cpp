// The token, Origin and header rules of the page's server.
#include "view/request_guard.h"

#include <cctype>

namespace bench::view {

httplib::Headers guard_headers() {
  return {
      // The page is one file with its script and style inside; it draws
      // a frame's diff from data: and saves scenarios through blob: links.
      {"Content-Security-Policy",
       "default-src 'self' 'unsafe-inline' data: blob:; frame-ancestors 'none'; base-uri 'none'; form-action 'none'"},
      {"X-Frame-Options", "DENY"},
      {"Referrer-Policy", "no-referrer"},
      {"X-Content-Type-Options", "nosniff"},
  };
}

bool from_own_page(const httplib::Request& req, std::string& why) {
  if (req.method == "GET" || req.method == "HEAD" || req.method == "OPTIONS") return true;
  // A browser sends Origin on every POST; another site's page cannot send ours.
  std::string own = "http://" + req.get_header_value("Host");
  if (req.get_header_value_count("Origin") != 1) {
    why = "gaugebench view takes a " + req.method + " only from its own page at " + own +
          ", and this one names no Origin; send it with Origin: " + own;
    return false;
  }
  std::string origin = req.get_header_value("Origin");
  if (origin != own) {
    why = "gaugebench view takes a " + req.method + " only from its own page at " + own + ", not from '" +
          origin.substr(0, 100) + "'";
    return false;
  }
  return true;
}

std::string token_of(const httplib::Request& req) {
  if (req.has_header(TOKEN_HEADER)) return req.get_header_value(TOKEN_HEADER);
  if (req.has_param("token")) return req.get_param_value("token");
  return "";
}

bool page_id_shape(const std::string& id) {
  if (id.size() > 64) return false;
  for (char c : id)
    if (!std::isalnum(uint8_t(c)) && c != '-') return false;
  return true;
}

}  // namespace bench::view
