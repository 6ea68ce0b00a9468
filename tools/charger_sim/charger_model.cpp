/*
 * Plays the charger one byte at a time and gathers replies, log lines and finished data in a
 * Reaction. Outside a transfer each byte is a command; at least three knocks, an identify and one
 * more knock, with nothing between them, open a transfer. From then on bytes collect into
 * length-prefixed blocks, each judged once complete. A transfer ends on silence after a lone byte,
 * a lost link, a requested unplug or leaving update mode.
 */
#include "charger_model.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace korvane::sim {
namespace {

std::string Hex(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (const std::uint8_t b : bytes) {
    // Room for two digits and the terminating zero; the bytes D5 and 00 become "D5 00".
    std::array<char, 4> digits{};
    std::snprintf(digits.data(), digits.size(), "%02X", b);
    if (!text.empty()) text += ' ';
    text += digits.data();
  }
  return text;
}

std::string Hex(std::uint8_t byte) { return Hex(std::span<const std::uint8_t>(&byte, 1)); }

// Poll replies a confused charger might give: the first byte is never 0xD0..0xDF, and
// some carry 0xD in the wrong place, so a reader that looks at the wrong nibble or the
// wrong byte is caught.
constexpr std::array<std::array<std::uint8_t, 2>, 3> kGarbagePolls{{
    {0xC5, 0x00}, {0xE0, 0x00}, {0x0D, 0xD5}}};

}  // namespace

ChargerModel::ChargerModel(ChargerSettings settings) : settings_(std::move(settings)) {}

Reaction ChargerModel::SetUpdateMode(bool on) {
  Reaction out;
  // Asking for the mode already set changes nothing, so a transfer or handshake under way survives
  // it.
  if (on == updateMode_) return out;
  if (!on && phase_ == Phase::Transfer) EndTransfer(out, "charger left update mode");
  updateMode_ = on;
  phase_ = Phase::Command;
  knocks_ = 0;
  closing_ = false;
  quietLogged_ = false;
  lastPollLogged_.clear();
  out.log.emplace_back(on ? "charger in update mode" : "charger not in update mode");
  return out;
}

Reaction ChargerModel::Receive(std::span<const std::uint8_t> bytes) {
  Reaction out;
  if (bytes.empty()) return out;
  if (!updateMode_) {
    if (!quietLogged_) {
      // Only the first eight bytes are shown, and later input is dropped without a log line until
      // the mode changes.
      out.log.push_back("not in update mode, ignoring " + Hex(bytes.first(std::min<std::size_t>(bytes.size(), 8))) +
                        (bytes.size() > 8 ? " ..." : ""));
      quietLogged_ = true;
    }
    return out;
  }
  // The phase is checked for every byte, since one read may hold the last knock and the start of
  // the first block.
  for (const std::uint8_t byte : bytes) {
    if (phase_ == Phase::Transfer) {
      TransferByte(byte, out);
      if (out.unplug) break;  // nothing more reaches a pulled bridge
    } else {
      Command(byte, out);
    }
  }
  return out;
}

bool ChargerModel::AwaitingSilence() const {
  // With two or more bytes in, the length is known and the model simply waits for the rest,
  // however long the pause.
  return updateMode_ && phase_ == Phase::Transfer && block_.size() == 1;
}

Reaction ChargerModel::Silence() {
  Reaction out;
  if (!AwaitingSilence()) return out;
  const std::uint8_t command = block_.front();
  // Emptied before EndTransfer, which would otherwise report the command byte as a dropped partial
  // block.
  block_.clear();
  EndTransfer(out, command == kStatusPoll ? "closing check" : "a lone command " + Hex(command));
  // Set after the transfer has ended and before Command runs, which reads it to answer a poll with
  // 0xD1 instead of 0xD5.
  closing_ = command == kStatusPoll;
  Command(command, out);
  return out;
}

Reaction ChargerModel::LinkLost() {
  Reaction out;
  if (phase_ == Phase::Transfer) EndTransfer(out, "link lost");
  // Update mode itself stays on, so a new handshake can follow once the link is back.
  phase_ = Phase::Command;
  knocks_ = 0;
  closing_ = false;
  lastPollLogged_.clear();
  return out;
}

void ChargerModel::Command(std::uint8_t byte, Reaction& out) {
  const Faults& faults = settings_.faults;
  // Both are reset up front, so any byte breaks the handshake unless its branch below restores
  // them. D6 D6 D4 D6 therefore leaves a count of 1, not 3.
  const Phase phase = std::exchange(phase_, Phase::Command);
  const int knocks = std::exchange(knocks_, 0);
  if (byte != kStatusPoll) {
    closing_ = false;
    lastPollLogged_.clear();
  }

  if (byte == kStatusPoll) {
    std::array<std::uint8_t, 2> reply{kReadyStatus, 0x00};
    std::string what = "status poll";
    // Tested before the garbage fault, so the check that closes a transfer is still answered
    // properly with that fault on. Further polls get the same answer until another command, a mode
    // change or a lost link clears the flag.
    if (closing_) {
      reply = {kClosingStatus, 0x00};
      what = "closing check";
    } else if (faults.garbagePolls) {
      reply = kGarbagePolls[static_cast<std::size_t>(garbageIndex_)];
      garbageIndex_ = (garbageIndex_ + 1) % static_cast<int>(kGarbagePolls.size());
      what = "status poll (garbage)";
    }
    out.reply.insert(out.reply.end(), reply.begin(), reply.end());
    // Compares the kind of poll, not the reply bytes, so a run of garbage polls logs only its
    // first answer.
    if (what != lastPollLogged_) {
      out.log.push_back(what + " -> " + Hex(reply) + " (repeats not logged)");
      lastPollLogged_ = what;
    }
    return;
  }

  if (byte == kKnock) {
    if (phase == Phase::Identified) {
      // The phase is already back to Command here, so after a wrong confirm the updater must start
      // again from the first knock.
      if (faults.wrongConfirmReply) {
        out.reply.push_back(kWrongConfirm);
        out.log.push_back("handshake confirm -> " + Hex(kWrongConfirm) + " (wrong on purpose)");
        return;
      }
      out.reply.push_back(kKnockReply);
      StartTransfer();
      out.log.push_back("handshake complete, receiving blocks");
      return;
    }
    // Extra knocks do no harm: a fourth still satisfies the minimum that identify asks for.
    knocks_ = knocks + 1;
    out.reply.push_back(kKnockReply);
    if (knocks_ == 1) out.log.push_back("handshake knock -> " + Hex(kKnockReply));
    return;
  }

  if (byte == kIdentify) {
    // Uses the count saved above, as the member is already zero. After only two knocks the same
    // byte is a plain version query, and the knocks are forgotten.
    if (knocks >= kKnocksBeforeIdentify) {
      // Inside the handshake the updater reads one byte: by default the charger sends
      // just that one, or the whole version reply when asked to.
      if (faults.wrongIdentifyReply) {
        out.reply.push_back(kWrongIdentify);
        out.log.push_back("handshake identify -> " + Hex(kWrongIdentify) + " (wrong on purpose)");
        return;
      }
      const std::vector<std::uint8_t> reply =
          settings_.identifyWithVersion ? VersionReply() : std::vector<std::uint8_t>{kVersionTag};
      out.reply.insert(out.reply.end(), reply.begin(), reply.end());
      phase_ = Phase::Identified;
      out.log.push_back("handshake identify -> " + Hex(reply));
      return;
    }
    std::vector<std::uint8_t> reply = VersionReply();
    // Shortens only the plain query's reply; the version sent inside a handshake keeps its seven
    // bytes.
    if (faults.shortVersion) reply.pop_back();
    out.reply.insert(out.reply.end(), reply.begin(), reply.end());
    out.log.push_back("version query -> " + Hex(reply) + (faults.shortVersion ? " (short on purpose)" : ""));
    return;
  }

  out.log.push_back("unknown command " + Hex(byte) + ", no reply");
}

std::vector<std::uint8_t> ChargerModel::VersionReply() const {
  const FirmwareVersion& v = settings_.version;
  // The default version gives D8 07 01 05 02 5A A5.
  return {kVersionTag, 0x07, v.major, v.minor, v.revision, 0x5A, 0xA5};
}

void ChargerModel::StartTransfer() {
  phase_ = Phase::Transfer;
  block_.clear();
  blockSize_ = 0;
  // Reset here and not in EndTransfer, so AcceptedBlocks() still tells the count after a transfer
  // is over.
  acceptedBlocks_ = 0;
  attempts_ = 0;
  accepted_.clear();
  closing_ = false;
}

void ChargerModel::TransferByte(std::uint8_t byte, Reaction& out) {
  block_.push_back(byte);
  // The length is big-endian and leaves out its own two bytes: 00 80 gives 128 + 2 = 130. A length
  // of zero gives 2, so that block is judged at once.
  if (block_.size() == 2) blockSize_ = (std::size_t{block_[0]} << 8 | block_[1]) + 2;
  if (block_.size() >= 2 && block_.size() == blockSize_) JudgeBlock(out);
}

// The block's content is not examined: the faults alone decide, and the first that matches wins.
// Numbering follows accepted blocks, so a block sent again keeps its number while attempts_ grows.
void ChargerModel::JudgeBlock(Reaction& out) {
  const Faults& faults = settings_.faults;
  const int number = acceptedBlocks_ + 1;
  ++attempts_;
  const std::string name = "block " + std::to_string(number) + " (" + std::to_string(block_.size() - 2) +
                           " bytes" + (attempts_ > 1 ? ", send " + std::to_string(attempts_) : "") + ")";
  // Taken out first, so the next byte starts a new block on every path and EndTransfer sees no
  // partial block.
  std::vector<std::uint8_t> block = std::move(block_);
  block_.clear();
  blockSize_ = 0;

  if (faults.unplugBlocks.contains(number)) {
    out.log.push_back(name + " -> bridge pulled on purpose");
    out.unplug = true;
    EndTransfer(out, "link lost");
    return;
  }
  if (faults.noReplyBlocks.contains(number)) {
    out.log.push_back(name + " -> no reply on purpose");
    return;
  }
  const auto bad = faults.badReplyBlocks.find(number);
  // An entry of 3 -> 2 answers the first two sends of block 3 with 0x13 and lets the third go on
  // to the checks below.
  if (bad != faults.badReplyBlocks.end() && attempts_ <= bad->second) {
    out.reply.push_back(kBlockUnusable);
    out.log.push_back(name + " -> " + Hex(kBlockUnusable) + " (unusable on purpose)");
    return;
  }
  if (faults.crcErrorBlocks.contains(number)) {
    out.reply.push_back(kBlockCrcError);
    out.log.push_back(name + " -> " + Hex(kBlockCrcError) + " (CRC error on purpose)");
    return;
  }
  out.reply.push_back(kBlockAccepted);
  // Stored with its length bytes, so the transferred data keeps the block framing.
  accepted_.insert(accepted_.end(), block.begin(), block.end());
  ++acceptedBlocks_;
  attempts_ = 0;
  out.log.push_back(name + " -> " + Hex(kBlockAccepted));
}

void ChargerModel::EndTransfer(Reaction& out, const std::string& why) {
  out.transferEnded = true;
  out.transferred = std::move(accepted_);
  accepted_.clear();
  out.log.push_back("transfer ended (" + why + "): " + std::to_string(acceptedBlocks_) + " blocks, " +
                    std::to_string(out.transferred.size()) + " bytes accepted" +
                    (block_.empty() ? "" : ", " + std::to_string(block_.size()) + " bytes of a partial block dropped"));
  // The partial block is cleared only now because the log line above still needs its size.
  phase_ = Phase::Command;
  block_.clear();
  blockSize_ = 0;
  attempts_ = 0;
}

}  // namespace korvane::sim
