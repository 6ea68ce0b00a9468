// What the connection monitor and the firmware update say, exactly as the window shows
// them and the command line prints them, and which of them each typed ending or event
// stands for. The texts are the system's own: nothing reads them back to decide.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/connection_monitor.h"
#include "core/update_ending.h"

namespace korvane {

inline constexpr std::u16string_view kVersionTxOvertime = u"Read Error: TX=0xd7, TX Overtime!";
inline constexpr std::u16string_view kVersionNoAck = u"Read Error: TX=0xd7, NO ACK!";

inline constexpr std::u16string_view kConnectionError = u"Charger Connection Error!";
inline constexpr std::u16string_view kReadFileError = u"Read File Error!";
inline constexpr std::u16string_view kInstallUpdate = u"Install Update?";

inline constexpr std::u16string_view kWakeTxTimeover = u"Update Error: TX=0xd6, TX Timeover!";
inline constexpr std::u16string_view kIdentifyTxTimeover = u"Update Error: TX=0xd7, TX Timeover!";
inline constexpr std::u16string_view kIdentifyWrongReply = u"Update Error: TX=0xd7, RX!=0xd8!";
inline constexpr std::u16string_view kConfirmWrongReply = u"Update Error: TX=0xd6, RX!=0xd7!";
inline constexpr std::u16string_view kBlockWriteError = u"Update Error: Data transfer error!";
inline constexpr std::u16string_view kBlockNoAck = u"Update Error: Data transfer no ack!";
inline constexpr std::u16string_view kBlockCrcErrorText = u"Update Error: Data transfer crc error!";
inline constexpr std::u16string_view kBlockResendLimit =
    u"Update Error: repeat Data transfer over four time!";
inline constexpr std::u16string_view kByteCountError = u"Update Error: transfer bytes number error!";

inline constexpr std::u16string_view kProgressCleared = u" ";
inline constexpr char kProgressFormat[] = "Transferring...%d%%";
inline constexpr std::u16string_view kComplete = u"100% Complete";
inline constexpr std::u16string_view kChecking = u"Checking...";
inline constexpr std::u16string_view kUpdatedSuccessfully = u"Updated Successfully!";

// The box a failed version query shows.
std::u16string_view VersionQueryText(VersionQueryFailure failure);
// The text that tells how an update ended: the result line on success, else the box of
// the step that failed ("Update Error: Data transfer no ack!"), the connection or file
// box, or nothing for an ending no box tells (declined, stopped, nothing ready).
std::u16string_view EndingText(const UpdateEnding& ending);
// "Transferring...%d%%" with the share the charger has accepted.
std::u16string ProgressText(std::int32_t acknowledgedBytes, std::int32_t length);

}  // namespace korvane
