// The page server's verdict on a request: a table of Host, Origin and token
// cases, each with the verdict and a word its refusal must name, under what
// the route table asks of its path.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "view/request_guard.h"
#include "view/route_table.h"

namespace {

using bench::view::admitted;

// Has to stay above CASES, whose rows keep pointers from its c_str(): objects in one source file
// are initialised in order, and a const string that lives as long as the table keeps those
// pointers good.
const std::string OWN = "127.0.0.1:8123";
// The token of the present run, as the guard is told it. Rows derive near misses from it, one
// character short or one too long, to show that the whole value is compared.
const std::string TOKEN = "3f9a0c1d2e4b5a69";
const std::string STALE = "3f9a0c1d2e4b5a70";  // a past run's: same length, other value

using Headers = std::vector<std::pair<std::string, std::string>>;

// One request and its expected verdict. Refused rows mostly spoil a single thing in a request that
// would pass, so the refusal's word shows which check stopped it.
struct Case {
  const char* what;
  const char* method;
  const char* path;
  // A list of pairs, not a map, so that a row can send the same header twice.
  Headers headers;
  // Since empty means none, a row cannot express an address with an empty token; an empty header
  // can be written in headers.
  std::string query_token;  // ?token=, none when empty
  bool admit;
  // Looked for only when admit is false; admitted rows leave it empty.
  const char* refusal;  // a word the refusal names
};

const Case CASES[] = {
    // Host: the bound address, or localhost at its port; nothing else.
    {"the bound address", "GET", "/", {{"Host", OWN}}, "", true, ""},
    {"localhost at the port", "GET", "/", {{"Host", "localhost:8123"}}, "", true, ""},
    {"no Host", "GET", "/", {}, "", false, OWN.c_str()},
    {"two Hosts", "GET", "/", {{"Host", OWN}, {"Host", OWN}}, "", false, OWN.c_str()},
    {"another port", "GET", "/", {{"Host", "127.0.0.1:8124"}}, "", false, OWN.c_str()},
    {"localhost at another port", "GET", "/", {{"Host", "localhost:80"}}, "", false, OWN.c_str()},
    {"no port", "GET", "/", {{"Host", "127.0.0.1"}}, "", false, OWN.c_str()},
    {"localhost with no port", "GET", "/", {{"Host", "localhost"}}, "", false, OWN.c_str()},
    {"a rebound name", "GET", "/", {{"Host", "attacker.example:8123"}}, "", false, OWN.c_str()},
    {"a name that resolves to loopback", "GET", "/", {{"Host", "127.0.0.1.nip.io:8123"}}, "", false, OWN.c_str()},
    {"localhost as a suffix", "GET", "/", {{"Host", "evil.localhost:8123"}}, "", false, OWN.c_str()},
    {"IPv6 loopback, not bound", "GET", "/", {{"Host", "[::1]:8123"}}, "", false, OWN.c_str()},
    {"the port glued on", "GET", "/", {{"Host", "127.0.0.1:81234"}}, "", false, OWN.c_str()},
    // Origin, on what changes state.
    {"a POST from the page", "POST", "/api/act", {{"Host", OWN}, {"Origin", "http://" + OWN}, {"X-Gaugebench-Token", TOKEN}}, "", true, ""},
    {"a POST from the page under localhost", "POST", "/api/act",
     {{"Host", "localhost:8123"}, {"Origin", "http://localhost:8123"}, {"X-Gaugebench-Token", TOKEN}}, "", true, ""},
    {"a POST with no Origin", "POST", "/api/act", {{"Host", OWN}, {"X-Gaugebench-Token", TOKEN}}, "", false, "names no Origin"},
    {"a PUT with no Origin", "PUT", "/api/act", {{"Host", OWN}, {"X-Gaugebench-Token", TOKEN}}, "", false, "names no Origin"},
    {"a DELETE with no Origin", "DELETE", "/api/act", {{"Host", OWN}, {"X-Gaugebench-Token", TOKEN}}, "", false, "names no Origin"},
    {"a POST from another site", "POST", "/api/act",
     {{"Host", OWN}, {"Origin", "http://attacker.example"}, {"X-Gaugebench-Token", TOKEN}}, "", false, "attacker.example"},
    {"a POST from the other loopback name", "POST", "/api/act",
     {{"Host", OWN}, {"Origin", "http://localhost:8123"}, {"X-Gaugebench-Token", TOKEN}}, "", false, "localhost:8123"},
    {"a POST from another port", "POST", "/api/act",
     {{"Host", OWN}, {"Origin", "http://127.0.0.1:8124"}, {"X-Gaugebench-Token", TOKEN}}, "", false, "8124"},
    {"a POST over https", "POST", "/api/act",
     {{"Host", OWN}, {"Origin", "https://" + OWN}, {"X-Gaugebench-Token", TOKEN}}, "", false, "https://"},
    {"a POST from a sandboxed frame", "POST", "/api/act",
     {{"Host", OWN}, {"Origin", "null"}, {"X-Gaugebench-Token", TOKEN}}, "", false, "'null'"},
    {"a POST with two Origins", "POST", "/api/act",
     {{"Host", OWN}, {"Origin", "http://" + OWN}, {"Origin", "http://" + OWN}, {"X-Gaugebench-Token", TOKEN}}, "", false,
     "names no Origin"},
    {"a GET needs no Origin", "GET", "/api/state", {{"Host", OWN}, {"X-Gaugebench-Token", TOKEN}}, "", true, ""},
    {"a GET from another site is let through to the token", "GET", "/api/state",
     {{"Host", OWN}, {"Origin", "http://attacker.example"}}, "", false, "token"},
    // The token, past the page itself.
    {"the page needs no token", "GET", "/", {{"Host", OWN}}, "", true, ""},
    {"the token in the header", "GET", "/api/modules", {{"Host", OWN}, {"X-Gaugebench-Token", TOKEN}}, "", true, ""},
    {"the token in the address", "GET", "/api/modules", {{"Host", OWN}}, TOKEN, true, ""},
    {"no token", "GET", "/api/modules", {{"Host", OWN}}, "", false, "token"},
    {"a stale token in the header", "GET", "/api/modules", {{"Host", OWN}, {"X-Gaugebench-Token", STALE}}, "", false, "token"},
    {"a stale token in the address", "GET", "/api/modules", {{"Host", OWN}}, STALE, false, "token"},
    {"the header wins over the address", "GET", "/api/modules", {{"Host", OWN}, {"X-Gaugebench-Token", STALE}}, TOKEN,
     false, "token"},
    {"an empty header wins too", "GET", "/api/modules", {{"Host", OWN}, {"X-Gaugebench-Token", ""}}, TOKEN, false, "token"},
    {"a prefix of the token", "GET", "/api/modules", {{"Host", OWN}, {"X-Gaugebench-Token", TOKEN.substr(0, 15)}}, "",
     false, "token"},
    {"the token and more", "GET", "/api/modules", {{"Host", OWN}, {"X-Gaugebench-Token", TOKEN + "0"}}, "", false, "token"},
    {"the token's case changed", "GET", "/api/modules", {{"Host", OWN}, {"X-Gaugebench-Token", "3F9A0C1D2E4B5A69"}}, "",
     false, "token"},
    {"a POST from the page with no token", "POST", "/api/act", {{"Host", OWN}, {"Origin", "http://" + OWN}}, "", false,
     "token"},
    {"a POST to the page itself needs no token", "POST", "/", {{"Host", OWN}, {"Origin", "http://" + OWN}}, "", true, ""},
};

// Builds the request by hand, so the verdict is tested with no server or socket.
httplib::Request request_of(const Case& c) {
  httplib::Request req;
  req.method = c.method;
  req.path = c.path;
  // The headers of httplib are a multimap, so emplace keeps both of two equal names, which the
  // rows with two Hosts or two Origins depend on.
  for (const auto& [name, value] : c.headers) req.headers.emplace(name, value);
  if (!c.query_token.empty()) req.params.emplace("token", c.query_token);
  return req;
}

TEST(RequestGuard, Table) {
  for (const Case& c : CASES) {
    std::string why;
    // The guard comes from the route table by method and path, so a row tests both together: GET /
    // asks neither Origin nor token, POST / asks the Origin alone, and POST /api/act asks both.
    bool admit = admitted(request_of(c), OWN, TOKEN, bench::view::guard_for(c.method, c.path), why);
    EXPECT_EQ(admit, c.admit) << c.what << ": " << why;
    if (!c.admit) {
      // The reason has to name what was wrong; a refusal by another check would fail here even
      // though the verdict agrees.
      EXPECT_NE(why.find(c.refusal), std::string::npos) << c.what << ": " << why;
    }
  }
}

// The table asks the token of every route but the page's own files, and
// the Origin of every one that changes state.
TEST(RequestGuard, EveryRouteIsGuarded) {
  // Counts the routes that go without a token, for the check after the loop.
  size_t open = 0;
  for (const bench::view::Route& r : bench::view::routes()) {
    bench::view::Guard g = bench::view::guard_for(r.method, r.path);
    // Every method other than GET counts as changing state, so a new route of such a method must
    // ask the Origin.
    EXPECT_EQ(g.origin, std::string(r.method) != "GET") << r.method << " " << r.path;
    // The lookup by method and path must also agree with the route's own entry, or the table would
    // say one thing and the server be told another.
    EXPECT_EQ(g.origin, r.guard.origin) << r.method << " " << r.path;
    if (!g.token) {
      ++open;
      // A reverse search started at position 0 can match only there, so this tests for a prefix:
      // /page/ in the middle of a path does not count.
      EXPECT_TRUE(r.path == "/" || r.path.rfind("/page/", 0) == 0) << r.path << " goes without the token";
      EXPECT_EQ(std::string(r.method), "GET") << r.path;
    }
  }
  // With an empty table the loop would check nothing and pass; this also makes sure that the page
  // can be fetched before a token is known.
  EXPECT_GE(open, 1u);
  // A path that no route has gets the strict answer, so a route left out of the table is refused
  // rather than left open.
  EXPECT_TRUE(bench::view::guard_for("GET", "/nothing").token);
  EXPECT_TRUE(bench::view::guard_for("POST", "/nothing").origin);
}

TEST(RequestGuard, EveryAnswerKeepsThePageOutOfFrames) {
  auto headers = bench::view::guard_headers();
  // A missing header reads as an empty string, which fails the checks below instead of reading
  // past the end.
  auto value = [&](const char* name) {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  };
  EXPECT_EQ(value("X-Frame-Options"), "DENY");
  // Searched for within the value, since this header can carry other directives too; the other two
  // are compared whole.
  EXPECT_NE(value("Content-Security-Policy").find("frame-ancestors 'none'"), std::string::npos);
  // The token may travel in the address, and without this policy a browser could pass that address
  // on in its Referer header.
  EXPECT_EQ(value("Referrer-Policy"), "no-referrer");
}

// Letters, digits and hyphens pass, up to 64 characters, and so does an empty id. Slash, space,
// newline, underscore and bytes beyond ASCII are refused.
TEST(RequestGuard, PageIdShape) {
  const std::pair<std::string, bool> ids[] = {
      {"a1-b2", true},  {std::string(64, 'x'), true}, {std::string(65, 'x'), false}, {"", true},
      {"a/b", false},   {"a b", false},                {"a\nb", false},                {"\xc3\xa9", false},
      {"../x", false},  {"a_b", false},
  };
  for (const auto& [id, ok] : ids) EXPECT_EQ(bench::view::page_id_shape(id), ok) << "'" << id << "'";
}

}  // namespace
