// The Host, token, Origin and header rules of the page's server.
#include "view/request_guard.h"

#include <cctype>

namespace bench::view {

httplib::Headers guard_headers() {
  return {
      // The page's style is inside it and its scripts are its own files:
      // no script in line, no eval. It draws a frame's diff from data: and
      // saves scenarios through blob: links.
      {"Content-Security-Policy",
       "default-src 'self' 'unsafe-inline' data: blob:; script-src 'self'; frame-ancestors 'none'; base-uri 'none'; "
       "form-action 'none'"},
      {"X-Frame-Options", "DENY"},
      {"Referrer-Policy", "no-referrer"},
      {"X-Content-Type-Options", "nosniff"},
  };
}

bool changes_state(const std::string& method) {
  return method != "GET" && method != "HEAD" && method != "OPTIONS";
}

bool from_own_page(const httplib::Request& req, std::string& why) {
  if (!changes_state(req.method)) return true;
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

namespace {

bool same_secret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char d = 0;
  for (size_t i = 0; i < a.size(); ++i) d |= uint8_t(a[i] ^ b[i]);
  return d == 0;
}

}  // namespace

bool admitted(const httplib::Request& req, const std::string& own_host, const std::string& token, Guard needs,
              std::string& why) {
  // Against DNS rebinding: a page of another site reaches us only under
  // its own name.
  if (req.get_header_value_count("Host") != 1 ||
      (req.get_header_value("Host") != own_host &&
       req.get_header_value("Host") != "localhost:" + own_host.substr(own_host.find(':') + 1))) {
    why = "gaugebench view answers only requests to " + own_host;
    return false;
  }
  if (needs.origin && !from_own_page(req, why)) return false;
  // The page holds no secret: it takes the token from the address it was
  // opened at, or from its tab after a reload.
  if (needs.token && !same_secret(token_of(req), token)) {
    why = "this needs the token of the address that gaugebench view printed";
    return false;
  }
  return true;
}

bool page_id_shape(const std::string& id) {
  if (id.size() > 64) return false;
  for (char c : id)
    if (!std::isalnum(uint8_t(c)) && c != '-') return false;
  return true;
}

}  // namespace bench::view
