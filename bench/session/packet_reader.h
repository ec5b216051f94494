// The parent's reading of the child's packets (wire/protocol.h): whole
// packets cut out of the bytes as they come, each held on its head to
// this child's token and the bench's limits before its body is waited
// for, so that the buffer never holds more than one packet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

class PacketReader {
 public:
  // What a packet's head says, and its body: bytes of a data packet the
  // caller wants straight in `data`, any other in `body`.
  struct Raw {
    std::string kind;
    std::string body;
    std::vector<uint8_t> data;
  };
  enum class Got {
    more,      // no whole record yet: read more (lacking() bytes, or any)
    record,    // one in `out`
    garbled,   // bytes that break the protocol; `why` says how
    too_much,  // past a bound of one reply; `why` says which
  };

  void set_token(const std::string& token);
  // A request's packets are bounded together: their count begins anew.
  void begin_request() { carried_ = 0; }
  void add(const char* bytes, size_t n) { pending_.append(bytes, n); }
  // The next packet; `want_data`: a data packet's bytes go to out.data.
  Got next(Raw& out, bool want_data, std::string& why);
  // Counts `n` more bytes against the request's bound (frames in the
  // shared area); false, with why, past it.
  bool carry(long long n, std::string& why);
  // The bytes the packet being read still lacks, or 0 when unknown.
  size_t lacking() const { return lacking_; }

 private:
  std::string prefix_;   // "GBR TOKEN "
  std::string pending_;  // bytes read, not yet cut into records
  size_t lacking_ = 0;
  long long carried_ = 0;  // what this request's records carried so far
};

}  // namespace bench
