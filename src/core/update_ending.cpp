#include "core/update_ending.h"

namespace korvane {

UpdateEnding RefusalEnding(const UpdateFileCheck& check) {
  UpdateEnding ending{UpdateOutcome::FileError, EndReason::FileUnreadable};
  switch (check.refusal) {
    case FileRefusal::None:
      return {UpdateOutcome::Succeeded, EndReason::None};
    case FileRefusal::CannotOpen:
    case FileRefusal::ReadFailed:
      break;
    case FileRefusal::NotRegularFile:
      ending.reason = EndReason::FileNotRegular;
      break;
    case FileRefusal::TooLarge:
      ending.reason = EndReason::FileTooLarge;
      break;
    case FileRefusal::EmptyImage:
      ending.reason = EndReason::FileEmpty;
      break;
    case FileRefusal::BrokenChain:
      ending.reason = EndReason::FileChainBroken;
      ending.offset = check.brokenAt;
      break;
  }
  return ending;
}

std::string_view ReasonName(EndReason reason) {
  switch (reason) {
    case EndReason::None: return {};
    case EndReason::ChargerNotConnected: return "charger_not_connected";
    case EndReason::FileUnreadable: return "file_unreadable";
    case EndReason::FileNotRegular: return "file_not_regular";
    case EndReason::FileTooLarge: return "file_too_large";
    case EndReason::FileEmpty: return "file_empty";
    case EndReason::FileChainBroken: return "file_chain_broken";
    case EndReason::FileNotUpdateFile: return "file_not_update_file";
    case EndReason::FileDigestMismatch: return "file_digest_mismatch";
    case EndReason::HandshakeWriteFailed: return "handshake_write_failed";
    case EndReason::HandshakeBadReply: return "handshake_bad_reply";
    case EndReason::BlockWriteFailed: return "block_write_failed";
    case EndReason::BlockNoAck: return "block_no_ack";
    case EndReason::BlockCrcError: return "block_crc_error";
    case EndReason::BlockResendsExhausted: return "block_resends_exhausted";
    case EndReason::LengthMismatch: return "length_mismatch";
    case EndReason::VersionReadFailed: return "version_read_failed";
    case EndReason::NoCharger: return "no_charger";
    case EndReason::Declined: return "declined";
    case EndReason::Interrupted: return "interrupted";
    case EndReason::OlderThanCharger: return "older_than_charger";
  }
  return {};
}

}  // namespace korvane
