/*
 * Words the lines printed after an update or a query has ended: the place it failed, the step the
 * owner takes next, and a command that can be pasted back into a shell. The functions keep no
 * state and return text, so the caller decides where it goes. An empty string means there is
 * nothing to add. ShellWord is shared by the others, so file and port names are quoted the same
 * way in each suggested command.
 */
#include "shells/console/next_step.h"

namespace korvane {
namespace {

constexpr const char* kUpdateMode = "put the charger in update mode again (press + and - together)";

}  // namespace

// A word as typed in a shell or a command prompt: in double quotes unless it is plain
// (both take a quoted path; no update file or port name holds a double quote).
std::string ShellWord(const std::string& word) {
  // An empty word needs its quotes, or the argument would vanish from the command line.
  if (word.empty()) return "\"\"";
  for (const char c : word) {
    // A list of what is plain, so a character not named here brings the quotes: "/dev/ttyUSB0"
    // stays bare, while "my file.bin" is quoted for its space.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '\\' || c == '.' || c == '-' || c == '_' || c == ':' ||
                       c == '@' || c == '+' || c == ',';
    if (!plain) return "\"" + word + "\"";
  }
  return word;
}

std::string WhereItFailed(const UpdateEnding& ending, const ImageFigures& image) {
  if (ending.outcome != UpdateOutcome::Failed || ending.reason == EndReason::Interrupted) return {};
  // A block number wins over a handshake step, and each further part is added only when its figure
  // is known. Offset 0 is a real place and is printed; a negative one means none.
  if (ending.block > 0) {
    std::string where = "Failed at block " + std::to_string(ending.block);
    if (image.blocks > 0) where += " of " + std::to_string(image.blocks);
    if (ending.offset >= 0) {
      where += ", offset " + std::to_string(ending.offset);
      if (image.length > 0) where += " of the image's " + std::to_string(image.length) + " bytes";
    }
    return where + ".";
  }
  if (ending.step > 0) {
    return "Failed at step " + std::to_string(ending.step) +
           " of the handshake's 5, before any block was sent.";
  }
  return {};
}

std::string NextStep(EndReason reason, const NextStepWords& words) {
  // Both defaults keep the sentence whole when the caller gives no words: FILE stays an unquoted
  // placeholder, while a real name goes through ShellWord.
  const std::string again = words.again.empty() ? "run the same update again" : words.again;
  const std::string file = words.file.empty() ? "FILE" : ShellWord(words.file);
  // Nothing a file check can find tells a damaged file whose blocks still fit: only its
  // digest, against the one published beside it.
  const std::string compare =
      "check the file against the SHA-256 published beside it: `korvane-update inspect " + file +
      " --sha256 <that SHA-256>`, and get the file again if it differs";
  // The cases list the reasons without a default, so a compiler that warns of unhandled
  // enumerators can point out a new one. Reasons that break out get the empty answer.
  switch (reason) {
    case EndReason::BlockNoAck:
    case EndReason::BlockResendsExhausted:
    case EndReason::HandshakeBadReply:
    case EndReason::ChargerNotConnected:
      return "Next: " + std::string(kUpdateMode) + " and " + again + ".";
    case EndReason::BlockWriteFailed:
    case EndReason::HandshakeWriteFailed:
      return "Next: the link was lost: check the USB cable and the charger's power, then " +
             std::string(kUpdateMode) + " and " + again + ".";
    case EndReason::BlockCrcError:
      return "Next: " + std::string(kUpdateMode) + " and " + again +
             "; if the CRC error comes back at the same block, " + compare + ".";
    case EndReason::LengthMismatch:
      return "Next: " + compare + "; then " + kUpdateMode + " and " + again + ".";
    case EndReason::VersionReadFailed:
      // Spells out the words of kUpdateMode instead of using it, so a change to one has to be made
      // in the other.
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

std::string UpdateAloneCommand(const std::string& source, const std::string& port) {
  // Only the port is quoted here; quoting `source` again would turn an option such as --latest and
  // its value into one word.
  return "`korvane-update flash " + source + " --port " + ShellWord(port) + "`";
}

}  // namespace korvane
