// What every request and answer of the page's server must carry: its own Host, the
// token (in a header or the address), its own Origin
// on anything that changes state, and the headers that keep the page out of
// other sites' frames.
#pragma once

#include <string>

#include "view/deadline_server.h"

namespace bench::view {

// The header the page sends the token in once it has loaded.
constexpr const char* TOKEN_HEADER = "X-Gaugebench-Token";

// What the guard asks of a request beyond naming this server in its Host.
struct Guard {
  bool token;   // the token of the address printed
  bool origin;  // the page's own Origin, as a state change needs
};
// The page and its script files hold no secret, and a browser sends no
// header of ours when it fetches a script.
constexpr Guard PAGE_FILE{false, false};
constexpr Guard READ{true, false};
constexpr Guard CHANGE{true, true};

// True for a method that may change state.
bool changes_state(const std::string& method);

// Put on every answer, refusals and the library's own errors too.
httplib::Headers guard_headers();

// False with the reason for a request that could change state but does not
// come from the page of this server. The Host must already be the server's own.
bool from_own_page(const httplib::Request& req, std::string& why);

// The token the request carries, empty when none: the header, else the
// address. No cookie: browsers send a cookie of 127.0.0.1 to every port.
std::string token_of(const httplib::Request& req);

// The verdict before routing: false with the words of a 403 when the Host
// is not `own_host` (127.0.0.1:port) or localhost at its port, or when the
// request lacks what `needs` asks: its own Origin, or `token`.
bool admitted(const httplib::Request& req, const std::string& own_host, const std::string& token, Guard needs,
              std::string& why);

// A page's id, as its message stream names it: short, of letters, digits and '-'.
bool page_id_shape(const std::string& id);

}  // namespace bench::view
