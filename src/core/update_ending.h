// How an update (or a session's wait for a charger) ended, and why, as typed values: the
// window shows its own texts; callers that decide something (exit codes, tables, logs,
// the history) read these instead of the texts.
#pragma once

#include <cstdint>
#include <string_view>

#include "image/update_file.h"

namespace korvane {

// How a firmware update ended. The window ignores it; the command line turns it into
// its exit code.
enum class UpdateOutcome {
  Succeeded,
  NotConnected,  // no USB link or no ready charger: nothing was opened
  FileError,     // the file was refused (lastFileCheck says why): nothing was sent
  Cancelled,     // the user declined "Install Update?"
  Failed,        // a step of the transfer failed; its message was shown
};

// Why it ended: one vocabulary for the window's endings and for those only a session
// meets (nothing ready in time, the version not read, an abandoned transfer).
enum class EndReason {
  None,  // it succeeded
  ChargerNotConnected,
  FileUnreadable,
  FileNotRegular,
  FileTooLarge,
  FileEmpty,
  FileChainBroken,
  FileNotUpdateFile,  // not hexadecimal digits and line ends (checked by the command line)
  FileDigestMismatch,  // not the file the user named by its SHA-256
  HandshakeWriteFailed,
  HandshakeBadReply,
  BlockWriteFailed,
  BlockNoAck,
  BlockCrcError,
  BlockResendsExhausted,
  LengthMismatch,
  VersionReadFailed,
  NoCharger,
  Declined,
  Interrupted,
  OlderThanCharger,  // the file's firmware is older than the charger's, and that was not asked for
};

// The name a reason goes by in machine-readable output ("block_crc_error"); empty for None.
std::string_view ReasonName(EndReason reason);

struct UpdateEnding {
  UpdateOutcome outcome = UpdateOutcome::Failed;
  EndReason reason = EndReason::None;
  std::int32_t step = 0;     // handshake step 1-5 that failed; 0 when none
  std::int32_t block = 0;    // 1-based number of the block that failed; 0 when none
  std::int32_t offset = -1;  // image offset of that block, or where a chain breaks; -1 none

  bool operator==(const UpdateEnding&) const = default;
};

// How a refused file ends an update: its reason, and where a broken chain breaks.
UpdateEnding RefusalEnding(const UpdateFileCheck& check);

}  // namespace korvane
