// What the connection monitor and the firmware update say, exactly as shown.
#pragma once

#include <string_view>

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

}  // namespace korvane
