#include "core/update_texts.h"

#include <cstdio>

#include "util/utf.h"

namespace korvane {

std::u16string_view VersionQueryText(VersionQueryFailure failure) {
  return failure == VersionQueryFailure::NotWritten ? kVersionTxOvertime : kVersionNoAck;
}

std::u16string_view EndingText(const UpdateEnding& ending) {
  constexpr std::int32_t kIdentifyStep = 4;
  switch (ending.reason) {
    case EndReason::None:
      return kUpdatedSuccessfully;
    case EndReason::ChargerNotConnected:
      return kConnectionError;
    case EndReason::FileUnreadable:
    case EndReason::FileNotRegular:
    case EndReason::FileTooLarge:
    case EndReason::FileEmpty:
    case EndReason::FileChainBroken:
    case EndReason::FileNotUpdateFile:
    case EndReason::FileDigestMismatch:
      return kReadFileError;
    case EndReason::HandshakeWriteFailed:
      return ending.step == kIdentifyStep ? kIdentifyTxTimeover : kWakeTxTimeover;
    case EndReason::HandshakeBadReply:
      return ending.step == kIdentifyStep ? kIdentifyWrongReply : kConfirmWrongReply;
    case EndReason::BlockWriteFailed:
      return kBlockWriteError;
    case EndReason::BlockNoAck:
      return kBlockNoAck;
    case EndReason::BlockCrcError:
      return kBlockCrcErrorText;
    case EndReason::BlockResendsExhausted:
      return kBlockResendLimit;
    case EndReason::LengthMismatch:
      return kByteCountError;
    case EndReason::VersionReadFailed:  // the query's own box has told which way it failed
    case EndReason::NoCharger:
    case EndReason::Declined:
    case EndReason::Interrupted:
    case EndReason::OlderThanCharger:
      return {};
  }
  return {};
}

std::u16string ProgressText(std::int32_t acknowledgedBytes, std::int32_t length) {
  char text[40];
  const int n = std::snprintf(text, sizeof text, kProgressFormat, acknowledgedBytes * 100 / length);
  return FromUtf8(std::string_view(text, static_cast<std::size_t>(n)));
}

}  // namespace korvane
