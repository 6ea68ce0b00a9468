// What one firmware update tells as it goes, as typed events, and the two points where it
// asks its front end: the question before the first byte is sent, and the hook between
// blocks. The window maps them onto its texts and boxes; the command line onto its lines,
// bar and JSON.
#pragma once

#include <cstdint>

#include "core/update_ending.h"
#include "image/update_file.h"

namespace korvane {

// Why an update did not begin: the two connection states, tested once at its start.
enum class ConnectionProblem {
  NoLink,           // the bridge's port is not open
  ChargerNotReady,  // the port is open but the charger is not in update mode
};

// Where a transfer stands when a block is about to go, or has just been accepted.
struct TransferProgress {
  std::int32_t block = 0;              // 1-based number of the block under way
  std::int32_t blocks = 0;             // how many blocks the image holds
  std::int32_t offset = 0;             // where that block starts in the image
  std::int32_t size = 0;               // its size, length bytes included
  std::int32_t attempt = 1;            // 1 to 4: sends of this block so far, this one included
  std::int32_t acknowledgedBytes = 0;  // the bytes the charger has accepted
  std::int32_t length = 0;             // the image's length
};

enum class AfterBlockHook { GoOn, Stop };

// The answer to "Install Update?": a front end whose user asked to stop while it asked
// says so, and the update ends as stopped rather than declined.
enum class InstallAnswer { Install, Decline, Stop };

class UpdateEvents {
 public:
  virtual ~UpdateEvents() = default;

  // The update ends before anything is opened.
  virtual void NotConnected(ConnectionProblem /*problem*/) {}
  // The update file was refused before the question: nothing is sent.
  virtual void FileRefused(const UpdateFile& /*file*/) {}
  // "Install Update?", asked with the file read and checked, before anything is sent.
  virtual InstallAnswer ConfirmInstall(const UpdateFile& file) = 0;
  // Confirmed: the transfer stage begins, and the monitor must leave the port alone
  // until the update has ended.
  virtual void TransferStarting(std::int32_t /*length*/) {}
  // A handshake command (1 to 5) is about to be sent.
  virtual void HandshakeStep(std::int32_t /*step*/) {}
  // A block is about to be sent (again, when `attempt` is above 1).
  virtual void BlockStarting(const TransferProgress& /*now*/) {}
  // Between blocks, before each block is written: the window lets its waiting messages
  // run here; a front end whose user asked to stop answers Stop, which ends the update at
  // this block boundary.
  virtual AfterBlockHook BetweenBlocks(const TransferProgress& /*now*/) { return AfterBlockHook::GoOn; }
  virtual void BlockAccepted(const TransferProgress& /*now*/) {}
  // Every block was accepted; the closing check follows after a pause.
  virtual void TransferComplete(std::int32_t /*length*/) {}
  virtual void Checking() {}
  // How it ended, already recorded; the charger is sent nothing more.
  virtual void Ended(const UpdateEnding& /*ending*/) {}
};

}  // namespace korvane
