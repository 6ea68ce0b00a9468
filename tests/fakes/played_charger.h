// A charger in update mode played on the fake serial line: it answers each command and
// block as a charger would, unless told otherwise for a particular write.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_serial_device.h"

namespace korvane::testing {

using Bytes = std::vector<std::uint8_t>;
using Reply = std::optional<Bytes>;  // nullopt: the charger stays silent

// Answers every write as a charger in update mode would, unless told otherwise for a
// particular write (counted from 0 over everything written).
struct PlayedCharger {
  std::map<std::uint8_t, Bytes> commandReplies{
      {0xD4, {0xD5, 0x00}},
      {0xD6, {0xD7}},
      {0xD7, {0xD8, 0x00, 1, 5, 2, 0x00, 0x00}},  // version 1.05-C; first byte for the handshake
  };
  Bytes blockReply{0x11};
  std::map<std::size_t, Reply> replyAt;
  std::optional<std::size_t> failWritesFrom;  // this write and every later one fails
  // Replies leave one byte after another this many milliseconds apart, as on a real
  // line; unset, a whole reply is there as soon as the command has been written.
  std::optional<std::uint32_t> byteSpacingMs;

  void Attach(FakeSerialDevice& device) {
    if (failWritesFrom == 0u) device.writesFail = true;
    device.onWrite = [this](FakeSerialDevice& d, const Bytes& written) {
      const std::size_t index = d.writes.size() - 1;
      if (failWritesFrom && d.writes.size() >= *failWritesFrom) d.writesFail = true;
      Reply reply;
      if (auto it = replyAt.find(index); it != replyAt.end()) {
        reply = it->second;
      } else if (written.size() > 1) {
        reply = blockReply;
      } else if (auto c = commandReplies.find(written[0]); c != commandReplies.end()) {
        reply = c->second;
      }
      if (!reply) return;
      if (byteSpacingMs) {
        d.Send(*reply, *byteSpacingMs);
      } else {
        d.incoming.insert(d.incoming.end(), reply->begin(), reply->end());
      }
    };
  }
};

// Everything written, one hex word per write: "D6 D6 D6 D7 D6 0001AA".
inline std::string Sent(const FakeSerialDevice& device) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  for (const Bytes& write : device.writes) {
    if (!out.empty()) out += ' ';
    for (std::uint8_t b : write) {
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    }
  }
  return out;
}

}  // namespace korvane::testing
