// Packets cut out of the child's bytes, checked on their heads.
#include "session/packet_reader.h"

#include <algorithm>

#include "scenario/numbers.h"
#include "wire/protocol.h"

namespace bench {

// Cuts the child's byte stream into records: a head line of prefix, kind and length, then exactly
// that many body bytes. add() appends to the pending bytes, and next() takes one whole record off
// their front or asks for more. The token must be set before the first next(), which compares the
// prefix with each head. next() and carry() share one byte count, which begin_request() resets.
void PacketReader::set_token(const std::string& token) { prefix_ = std::string(wire::PACKET_PREFIX) + token + " "; }

bool PacketReader::carry(long long n, std::string& why) {
  // Reaching the limit exactly still passes, and a refused `n` is not counted.
  if (carried_ + n > wire::MAX_REPLY_BYTES) {
    why = std::to_string(wire::MAX_REPLY_BYTES >> 20) + " MiB of records and frames together";
    return false;
  }
  carried_ += n;
  return true;
}

PacketReader::Got PacketReader::next(Raw& out, bool want_data, std::string& why) {
  lacking_ = 0;
  size_t eol = pending_.find('\n');
  // Without a newline, a short buffer may still be the start of a head; past the limit no valid
  // head can follow, so waiting ends.
  if (eol == std::string::npos || eol > wire::MAX_HEAD_LINE) {
    if (pending_.size() <= wire::MAX_HEAD_LINE) return Got::more;
    why = "the child's reply channel carried bytes that are no record";
    return Got::garbled;
  }
  std::string head = pending_.substr(0, eol);
  if (head.compare(0, prefix_.size(), prefix_) != 0) {
    why = "the child's reply channel carried a record without this run's token";
    return Got::garbled;
  }
  std::string kind = head.substr(prefix_.size(), head.find(' ', prefix_.size()) - prefix_.size());
  long long length = -1;
  // When the head ends right after its kind, the start would lie one past the end, where substr
  // throws; min makes it an empty text.
  if (!parse_int(head.substr(std::min(head.size(), prefix_.size() + kind.size() + 1)), length) || length < 0 ||
      length > wire::MAX_PACKET_BYTES) {
    why = "the child's reply channel carried a bad record length";
    return Got::garbled;
  }
  // Refused on its head, before its body is waited for and kept.
  if (carried_ + length > wire::MAX_REPLY_BYTES) {
    why = std::to_string(wire::MAX_REPLY_BYTES >> 20) + " MiB of records and frames together";
    return Got::too_much;
  }
  bool is_json = kind != wire::KIND_DATA && kind != wire::KIND_SHARED;
  if (is_json && length > wire::MAX_JSON_PACKET_BYTES) {
    why = "a JSON record of " + std::to_string(length >> 20) + " MiB, past the " +
          std::to_string(wire::MAX_JSON_PACKET_BYTES >> 20) + " MiB one may hold";
    return Got::too_much;
  }
  // Head, newline and body: a head of 20 characters and a length of 100 make 121.
  const size_t whole = eol + 1 + size_t(length);
  if (pending_.size() < whole) {
    // Room for the whole packet at once, not twice it by doubling.
    if (pending_.capacity() < whole) pending_.reserve(whole);
    lacking_ = whole - pending_.size();
    return Got::more;
  }
  // Counted only once the packet is whole, since an incomplete one has its head read again on the
  // next call.
  carried_ += length;
  out.kind = kind;
  out.body.clear();
  out.data.clear();
  // A frame's bytes are copied once, straight to where they are kept.
  if (kind == wire::KIND_DATA && want_data)
    out.data.assign(pending_.begin() + std::ptrdiff_t(eol + 1), pending_.begin() + std::ptrdiff_t(whole));
  else
    out.body = pending_.substr(eol + 1, size_t(length));
  pending_.erase(0, whole);
  return Got::record;
}

}  // namespace bench
