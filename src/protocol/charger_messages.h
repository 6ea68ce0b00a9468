// The exchanges the updater has with the charger: what is sent, how many reply bytes
// are read and how long the reply may take. Defined once; the monitor and the update
// use these and nothing else.
#pragma once

#include <cstdint>

namespace korvane {

struct Exchange {
  std::uint8_t command;
  std::uint32_t replyLength;
  std::uint32_t timeoutMs;
};

inline constexpr Exchange kStatusPoll{0xD4, 2, 300};
inline constexpr Exchange kVersionQuery{0xD7, 7, 200};
inline constexpr Exchange kHandshakeWake{0xD6, 1, 1000};      // steps 1 to 3, reply ignored
inline constexpr Exchange kHandshakeIdentify{0xD7, 1, 1000};  // step 4
inline constexpr Exchange kHandshakeConfirm{0xD6, 1, 1000};   // step 5
inline constexpr Exchange kClosingCheck{0xD4, 1, 500};

inline constexpr std::uint8_t kIdentifyReply = 0xD8;
inline constexpr std::uint8_t kConfirmReply = 0xD7;
inline constexpr int kHandshakeWakeCount = 3;

inline constexpr std::uint32_t kBlockReplyLength = 1;
inline constexpr std::uint32_t kBlockReplyTimeoutMs = 2000;
inline constexpr std::uint8_t kBlockAccepted = 0x11;
inline constexpr std::uint8_t kBlockCrcError = 0x12;
inline constexpr std::uint8_t kMaxUnusableReplies = 4;  // the fourth ends the update

inline constexpr int kClosingCheckCount = 6;
inline constexpr std::uint32_t kClosingFollowUpTimeoutMs = 10;
inline bool ClosingReplyHasFollowUp(std::uint8_t b) { return b == 0xD1 || b == 0xD5 || b == 0xD6; }

// A status poll reply whose first byte lies in 0xD0..0xDF says: in update mode.
inline bool IsReadyReply(std::uint8_t first) { return (first & 0xF0) == 0xD0; }

inline constexpr std::uint32_t kAfterTransferWaitMs = 1000;  // before the closing check

}  // namespace korvane
