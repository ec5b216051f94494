// The token, Origin and header rules of the page's server.
#include "view/request_guard.h"

#include <cctype>

namespace bench::view {

httplib::Headers guard_headers() {
  return {
      // The page is one file with its script and style inside; it draws
      // frames from data: and saves scenarios through blob: links.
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

std::string token_of(const httplib::Request& req, const std::string& cookie) {
  if (req.has_header(TOKEN_HEADER)) return req.get_header_value(TOKEN_HEADER);
  if (req.has_param("token")) return req.get_param_value("token");
  // The cookie opens no action: an EventSource cannot send a header, and a
  // reload has lost the address's token.
  if (req.method != "GET" || (req.path != "/" && req.path != "/api/events")) return "";
  std::string all = req.get_header_value("Cookie");
  std::string want = cookie + "=";
  for (size_t at = 0; at < all.size();) {
    size_t end = all.find(';', at);
    if (end == std::string::npos) end = all.size();
    size_t begin = all.find_first_not_of(' ', at);
    if (begin < end && all.compare(begin, want.size(), want) == 0)
      return all.substr(begin + want.size(), end - begin - want.size());
    at = end + 1;
  }
  return "";
}

std::string cookie_name(int port) { return "gaugebench-" + std::to_string(port); }

std::string stream_cookie(const std::string& name, const std::string& token) {
  // Out of the page's script's reach, never sent from another site's page,
  // gone when the browser closes.
  return name + "=" + token + "; HttpOnly; SameSite=Strict; Path=/";
}

bool page_id_shape(const std::string& id) {
  if (id.size() > 64) return false;
  for (char c : id)
    if (!std::isalnum(uint8_t(c)) && c != '-') return false;
  return true;
}

}  // namespace bench::view
