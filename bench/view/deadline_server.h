// cpp-httplib's server with a deadline on each whole request, so that a
// client sending a byte at a time cannot hold a thread of the pool.
#pragma once

#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

// Each event stream holds a thread of the pool for as long as it is open,
// and each slow or idle connection until its deadline: room for the most
// streams (stream_limits.h) and as many connections again.
#define CPPHTTPLIB_THREAD_POOL_COUNT 256
// A page opens its connections all at once; a short queue of them waiting
// to be accepted drops some, and the browser retries only seconds later.
#define CPPHTTPLIB_LISTEN_BACKLOG 128
// Small answers and events go out at once, not held back for an ACK.
#define CPPHTTPLIB_TCP_NODELAY true
#include "httplib.h"

namespace bench::view {

// From its first byte, a request line, its headers and its body must all be
// in within this time; the time between bytes does not matter. With most
// of the pool's threads taken, a request has less, so that slow clients
// give their threads up sooner to the ones waiting behind them.
constexpr auto REQUEST_DEADLINE = std::chrono::seconds(4);
constexpr auto PRESSED_DEADLINE = std::chrono::seconds(1);
constexpr int PRESSED_CONNECTIONS = CPPHTTPLIB_THREAD_POOL_COUNT * 3 / 4;

// The library's socket stream, but every read stops at the request's
// deadline rather than waiting a fresh timeout for each byte.
class DeadlineStream : public httplib::Stream {
 public:
  DeadlineStream(socket_t sock, time_t write_timeout_sec)
      : sock_(sock), write_timeout_sec_(write_timeout_sec), buffer_(4096) {}

  bool is_readable() const override { return wait_readable(); }
  bool is_writable() const override {
    return httplib::detail::select_write(sock_, write_timeout_sec_, 0) > 0 && httplib::detail::is_socket_alive(sock_);
  }
  ssize_t read(char* ptr, size_t size) override {
    if (off_ == end_) {
      if (!wait_readable()) return -1;
      ssize_t n = httplib::detail::read_socket(sock_, buffer_.data(), buffer_.size(), CPPHTTPLIB_RECV_FLAGS);
      if (n <= 0) return n;
      off_ = 0;
      end_ = size_t(n);
    }
    size_t n = std::min(size, end_ - off_);
    std::memcpy(ptr, buffer_.data() + off_, n);
    off_ += n;
    return ssize_t(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    return httplib::detail::send_socket(sock_, ptr, size, CPPHTTPLIB_SEND_FLAGS);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    httplib::detail::get_remote_ip_and_port(sock_, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    httplib::detail::get_local_ip_and_port(sock_, ip, port);
  }
  socket_t socket() const override { return sock_; }
  // Bytes of the next request read already.
  bool buffered() const { return off_ != end_; }

  // Each request on the connection has a deadline of its own, from its first
  // byte (the library waits for that byte, up to its keep-alive timeout).
  void next_request(std::chrono::seconds within) { deadline_ = std::chrono::steady_clock::now() + within; }

 private:
  // Waits for bytes until the deadline and no longer.
  bool wait_readable() const {
    if (off_ != end_) return true;
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    return httplib::detail::select_read(sock_, time_t(left.count() / 1000000), time_t(left.count() % 1000000)) > 0;
  }

  socket_t sock_;
  time_t write_timeout_sec_;
  std::vector<char> buffer_;
  size_t off_ = 0, end_ = 0;
  std::chrono::steady_clock::time_point deadline_;
};

class DeadlineServer : public httplib::Server {
 private:
  // The library's own loop over one connection's requests, with the stream
  // above in place of its own.
  bool process_and_close_socket(socket_t sock) override {
    ++connections_;
    DeadlineStream strm(sock, write_timeout_sec_);
    bool ret = false;
    for (size_t count = keep_alive_max_count_; svr_sock_ != INVALID_SOCKET && count > 0; --count) {
      // The next request's first byte, waited for in one blocking select:
      // the library's own wait wakes every 10 ms, which costs an idle page
      // a steady share of a core.
      if (!strm.buffered() && httplib::detail::select_read(sock, keep_alive_timeout_sec_, 0) <= 0) break;
      strm.next_request(connections_ > PRESSED_CONNECTIONS ? PRESSED_DEADLINE : REQUEST_DEADLINE);
      bool closed = false;
      ret = process_request(strm, count == 1, closed, nullptr);
      if (!ret || closed) break;
    }
    httplib::detail::shutdown_socket(sock);
    httplib::detail::close_socket(sock);
    --connections_;
    return ret;
  }

  std::atomic<int> connections_{0};  // on threads of the pool now
};

}  // namespace bench::view
