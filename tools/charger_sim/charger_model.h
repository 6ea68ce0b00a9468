// The simulated charger's side of the serial exchanges, as a state machine with no I/O
// and no clock: it is fed the bytes that reach the charger and says what the charger
// sends back. The one timing rule it needs (a lone byte followed by silence during a
// transfer is a command, not the start of a block) is reported through
// AwaitingSilence() and decided by the caller, who calls Silence() once the line has
// stayed quiet long enough.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace korvane::sim {

// Command and reply bytes as the charger knows them.
inline constexpr std::uint8_t kStatusPoll = 0xD4;
inline constexpr std::uint8_t kKnock = 0xD6;         // handshake steps 1 to 3 and 5
inline constexpr std::uint8_t kIdentify = 0xD7;      // version query, handshake step 4
inline constexpr std::uint8_t kVersionTag = 0xD8;    // first byte of the version reply
inline constexpr std::uint8_t kKnockReply = 0xD7;
inline constexpr std::uint8_t kBlockAccepted = 0x11;
inline constexpr std::uint8_t kBlockCrcError = 0x12;
inline constexpr std::uint8_t kBlockUnusable = 0x13;
inline constexpr std::uint8_t kReadyStatus = 0xD5;     // first byte of a ready poll reply
inline constexpr std::uint8_t kClosingStatus = 0xD1;   // first byte of a closing-check reply
inline constexpr std::uint8_t kWrongIdentify = 0xD9;   // a wrong answer to step 4
inline constexpr std::uint8_t kWrongConfirm = 0xD8;    // a wrong answer to step 5
inline constexpr int kKnocksBeforeIdentify = 3;

struct FirmwareVersion {
  std::uint8_t major = 1;
  std::uint8_t minor = 5;
  std::uint8_t revision = 2;  // 0 to 25 for A to Z; any other value shows no letter
};

// Misbehaviour asked for by tests. Blocks are counted from 1 within each transfer; a
// block sent again after an unusable reply keeps its number.
struct Faults {
  std::set<int> crcErrorBlocks;       // answered 0x12
  std::map<int, int> badReplyBlocks;  // block -> number of 0x13 replies before 0x11
  std::set<int> noReplyBlocks;        // never answered
  std::set<int> unplugBlocks;         // the bridge is pulled when this block arrives
  bool wrongIdentifyReply = false;    // the handshake's 0xD7 gets 0xD9
  bool wrongConfirmReply = false;     // the handshake's last 0xD6 gets 0xD8
  bool shortVersion = false;          // six bytes of the seven
  bool garbagePolls = false;          // polls answered outside 0xD0..0xDF
};

struct ChargerSettings {
  FirmwareVersion version;
  Faults faults;
  // The handshake's 0xD7 gets the whole version reply, whose first byte is the 0xD8 the
  // updater looks for; the updater must let the other six pass before its next command.
  bool identifyWithVersion = false;
};

// What one step of the charger produced.
struct Reaction {
  std::vector<std::uint8_t> reply;  // to be sent, in order
  bool unplug = false;              // pull the bridge now (after sending nothing)
  bool transferEnded = false;       // `transferred` holds the finished transfer's blocks
  std::vector<std::uint8_t> transferred;
  std::vector<std::string> log;     // short human-readable events
};

class ChargerModel {
 public:
  explicit ChargerModel(ChargerSettings settings);

  // The user pressed the charger's keys (or pressed them again). Leaving update mode
  // abandons a transfer.
  Reaction SetUpdateMode(bool on);
  bool UpdateMode() const { return updateMode_; }

  // Bytes that reached the charger at the line speed it listens at.
  Reaction Receive(std::span<const std::uint8_t> bytes);

  // During a transfer, one byte arrived where a block starts and nothing after it: it
  // is either a block's first length byte or a command. The caller decides by time.
  bool AwaitingSilence() const;
  // The line stayed quiet after that lone byte: it was a command.
  Reaction Silence();

  // The bridge was pulled: the charger forgets any exchange under way.
  Reaction LinkLost();

  bool Transferring() const { return phase_ == Phase::Transfer; }
  int AcceptedBlocks() const { return acceptedBlocks_; }

 private:
  enum class Phase { Command, Identified, Transfer };

  void Command(std::uint8_t byte, Reaction& out);
  void TransferByte(std::uint8_t byte, Reaction& out);
  void JudgeBlock(Reaction& out);
  void EndTransfer(Reaction& out, const std::string& why);
  void StartTransfer();
  std::vector<std::uint8_t> VersionReply() const;

  ChargerSettings settings_;
  bool updateMode_ = false;
  Phase phase_ = Phase::Command;
  int knocks_ = 0;               // 0xD6 in a row, in command phase
  bool closing_ = false;         // the last transfer ended with a status poll
  bool quietLogged_ = false;     // "ignoring bytes" said once per quiet spell
  std::string lastPollLogged_;   // poll answers said once per run of alike polls
  int garbageIndex_ = 0;

  // Transfer state.
  std::vector<std::uint8_t> block_;  // the block being received, length bytes included
  std::size_t blockSize_ = 0;        // its full size once both length bytes are in
  int acceptedBlocks_ = 0;
  int attempts_ = 0;                 // sends of the current block so far
  std::vector<std::uint8_t> accepted_;
};

}  // namespace korvane::sim
