#include "shells/console/next_step.h"

namespace korvane {

std::string_view NextStep(EndReason reason) {
  switch (reason) {
    case EndReason::BlockNoAck:
    case EndReason::BlockResendsExhausted:
    case EndReason::HandshakeBadReply:
    case EndReason::ChargerNotConnected:
      return "Next: put the charger in update mode again (press + and - together) and run the "
             "same update again.";
    case EndReason::BlockWriteFailed:
    case EndReason::HandshakeWriteFailed:
      return "Next: the link was lost: check the USB cable and the charger's power, then put the "
             "charger in update mode (press + and - together) and run the update again.";
    case EndReason::BlockCrcError:
      return "Next: run the update again; if the CRC error comes back at the same block, the "
             "update file is damaged: check it with `korvane-update inspect FILE` and get it again.";
    case EndReason::LengthMismatch:
      return "Next: check the update file with `korvane-update inspect FILE`, then run the update "
             "again.";
    case EndReason::VersionReadFailed:
      return "Next: put the charger in update mode again (press + and - together) and retry; if "
             "it never answers, run `korvane-update doctor`.";
    case EndReason::None:
    case EndReason::FileUnreadable:
    case EndReason::FileNotRegular:
    case EndReason::FileTooLarge:
    case EndReason::FileEmpty:
    case EndReason::FileChainBroken:
    case EndReason::FileNotUpdateFile:
    case EndReason::FileDigestMismatch:
    case EndReason::NoCharger:
    case EndReason::Declined:
    case EndReason::Interrupted:
    case EndReason::OlderThanCharger:
      break;
  }
  return {};
}

}  // namespace korvane
