// The page's HTTP server: loopback only, the guard before every route, the clock of running modules.
#include "view/server.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "view/answers.h"
#include "view/deadline_server.h"
#include "view/request_guard.h"
#include "view/route_table.h"

namespace bench::view {
namespace {

constexpr size_t MAX_BODY = 65536;  // a scenario loaded into the page
constexpr auto CLOCK_PERIOD = std::chrono::nanoseconds(1000000000 / 18);

// The library reads a route's path as a regular expression; ours are plain.
std::string exactly(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (std::strchr(".^$|()[]{}*+?\\", c)) out += '\\';
    out += c;
  }
  return out;
}

// Whether no one listens on 127.0.0.1:port, as a refused connection
// says: the library's own sockets would share a port with another
// listener, which two servers must not, and a plain bind fails on the
// last run's connections still closing.
bool port_free(int port) {
#ifdef _WIN32
  (void)port;
  return false;
#else
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool refused = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno == ECONNREFUSED;
  close(fd);
  return refused;
#endif
}

}  // namespace

bool serve(std::vector<std::unique_ptr<LiveGauge>>& gauges, const ServerOptions& o,
           void (*on_ready)(const std::string& url, int port), std::string& error) {
  DeadlineServer server;
  std::string own_host;  // set once bound
  Served served(gauges, o);

  server.set_payload_max_length(MAX_BODY);
  server.set_keep_alive_max_count(1000);
  // An idle connection holds a thread too: a page's next request comes
  // sooner than this, or on a new connection.
  server.set_keep_alive_timeout(2);
  server.set_read_timeout(2, 0);
  server.set_write_timeout(5, 0);
  server.set_default_headers(guard_headers());
  server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
    std::string why;
    if (!admitted(req, own_host, o.token, guard_for(req.method, req.path), why)) {
      answer(res, 403, why);
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    answer(res, 400, "the request could not be handled");
  });
  for (const Route& r : routes()) {
    auto handle = [&served, &r](const httplib::Request& req, httplib::Response& res) { r.handle(served, req, res); };
    if (std::string(r.method) == "POST") {
      server.Post(exactly(r.path), handle);
    } else {
      server.Get(exactly(r.path), handle);
    }
  }

  int port = o.port;
  // The last run's port, when free, keeps a link to the page working.
  if (port == 0 && o.port_tried > 0 && port_free(o.port_tried) && server.bind_to_port("127.0.0.1", o.port_tried)) {
    port = o.port_tried;
  } else if (port == 0) {
    port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
      error = "cannot listen on 127.0.0.1";
      return false;
    }
  } else if (!server.bind_to_port("127.0.0.1", port)) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(port) + "; is the port in use?";
    return false;
  }
  own_host = "127.0.0.1:" + std::to_string(port);

  static ClockWake wake;  // the detached clock thread's, for the life of the process
  for (auto& g : gauges) g->set_clock_wake(&wake);
  std::thread clock([&gauges] {
    auto next = std::chrono::steady_clock::now();
    for (;;) {
      uint64_t seen = wake.generation();
      bool any = false;
      for (auto& g : gauges) any = any || g->running();
      if (!any) {
        wake.wait(seen);
        next = std::chrono::steady_clock::now();
        continue;
      }
      next += CLOCK_PERIOD;
      // After a stall the clock goes on from now rather than catching up.
      if (std::chrono::steady_clock::now() > next + CLOCK_PERIOD) next = std::chrono::steady_clock::now();
      std::this_thread::sleep_until(next);
      for (auto& g : gauges) g->clock_step();
    }
  });
  clock.detach();

  on_ready("http://" + own_host + "/?token=" + o.token, port);
  if (!server.listen_after_bind()) {
    error = "the server on " + own_host + " stopped";
    return false;
  }
  return true;
}

}  // namespace bench::view
