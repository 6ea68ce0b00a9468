// The firmware update as the window runs it: connection test, file and confirmation,
// handshake, block transfer, verdict, and the one ending for success or for failure.
// The exchanges with the charger are the protocol's (protocol/update_exchanges.h).
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "image/block_chain.h"
#include "image/firmware_image.h"
#include "image/update_file.h"
#include "protocol/charger_messages.h"
#include "protocol/update_exchanges.h"
#include "protocol/update_texts.h"
#include "ui/korvane_charger_dlg.h"
#include "ui/texts.h"
#include "util/utf.h"

namespace korvane {
namespace {

// The chosen path as the file system takes it; nothing when it cannot name a file
// (a text that does not convert, or one with a NUL inside that would name another file).
std::optional<std::filesystem::path> FileSystemPath(const std::u16string& path) {
  if (path.find(u'\0') != std::u16string::npos) return std::nullopt;
  try {
    return std::filesystem::path(path);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::u16string ProgressText(std::int32_t acknowledgedBytes, std::int32_t length) {
  char text[40];
  const int n = std::snprintf(text, sizeof text, kProgressFormat, acknowledgedBytes * 100 / length);
  return FromUtf8(std::string_view(text, static_cast<std::size_t>(n)));
}

// Marks the update as running for as long as RunFirmwareUpdate has not returned.
class RunningMark {
 public:
  explicit RunningMark(UpdateProgress& progress) : progress_(progress) {
    progress_ = UpdateProgress{};
    progress_.phase = UpdatePhase::Preparing;
  }
  ~RunningMark() { progress_.phase = UpdatePhase::Idle; }
  RunningMark(const RunningMark&) = delete;
  RunningMark& operator=(const RunningMark&) = delete;

 private:
  UpdateProgress& progress_;
};

}  // namespace

void CKorvaneChargerDlg::RecordUpdatesTo(UpdateHistory* history, AttemptContext context) {
  history_ = history;
  attemptContext_ = std::move(context);
}

void CKorvaneChargerDlg::BeginAttempt(std::u16string filePath) {
  attempt_ = UpdateRecord{};
  attempt_.started = std::chrono::system_clock::now();
  attempt_.context = attemptContext_;
  attempt_.filePath = std::move(filePath);
  attempt_.firmwareBefore = ToUtf8(shownVersion_);
  if (attempt_.context.port.empty() && !uart.portPath.empty()) {
    // The records name the port as people do: "COM5", not the device path.
    constexpr std::u16string_view kDevicePrefix = u"\\\\.\\";
    std::u16string_view port = uart.portPath;
    if (port.starts_with(kDevicePrefix)) port.remove_prefix(kDevicePrefix.size());
    attempt_.context.port = ToUtf8(port);
  }
}

// Keeps the computer awake from the start of the transfer until it is let go, at the
// latest when the update returns.
class CKorvaneChargerDlg::AwakeHold {
 public:
  explicit AwakeHold(DialogHost& host) : host_(host) { host_.KeepSystemAwake(true); }
  ~AwakeHold() { Release(); }
  AwakeHold(const AwakeHold&) = delete;
  AwakeHold& operator=(const AwakeHold&) = delete;
  void Release() {
    if (held_) host_.KeepSystemAwake(false);
    held_ = false;
  }

 private:
  DialogHost& host_;
  bool held_ = true;
};

UpdateOutcome CKorvaneChargerDlg::RunFirmwareUpdate(std::u16string path) {
  const RunningMark running(progress);
  BeginAttempt(path);
  if (!ReadyForUpdate()) return End({UpdateOutcome::NotConnected, EndReason::ChargerNotConnected});

  // File and confirmation. The file is read whole and checked before the question, so a
  // file that cannot end in success is refused before anything is sent, with the timer
  // still running; from here on its content is fixed.
  const auto image = std::make_unique<FirmwareImage>();  // 256 KiB: too large for the stack
  const std::optional<std::filesystem::path> filePath = FileSystemPath(path);
  lastFileCheck = filePath ? LoadUpdateFile(*filePath, *image)
                           : UpdateFileCheck{FileRefusal::CannotOpen};
  return lastFileCheck.Accepted() ? ConfirmAndInstall(*image) : RefuseFile();
}

UpdateOutcome CKorvaneChargerDlg::RunFirmwareUpdate(const FirmwareImage& checked) {
  const RunningMark running(progress);
  BeginAttempt({});
  if (!ReadyForUpdate()) return End({UpdateOutcome::NotConnected, EndReason::ChargerNotConnected});
  lastFileCheck = CheckImage(checked);
  return lastFileCheck.Accepted() ? ConfirmAndInstall(checked) : RefuseFile();
}

UpdateOutcome CKorvaneChargerDlg::RefuseFile() {
  host.MessageBox(kReadFileError, kBoxCaption, kMbIconError);
  SetUiMode(UiMode::SelectFile);
  return End(RefusalEnding(lastFileCheck));
}

// Every ending passes here once, so every attempt leaves exactly one record.
UpdateOutcome CKorvaneChargerDlg::End(const UpdateEnding& ending) {
  lastEnding_ = ending;
  if (history_ != nullptr) {
    attempt_.ended = std::chrono::system_clock::now();
    attempt_.ending = ending;
    history_->Append(attempt_);
  }
  return ending.outcome;
}

// Connection states. Nothing is opened and the monitor's timer keeps running.
bool CKorvaneChargerDlg::ReadyForUpdate() {
  if (!LinkUp()) {
    host.MessageBox(kConnectionError, kBoxCaption, kMbIconError);
    SetUiMode(UiMode::SelectFile);
    return false;
  }
  if (uart.chargerState != ChargerState::Ready) {
    SetUiMode(UiMode::SelectFile);
    host.MessageBox(kConnectionError, kBoxCaption, kMbIconError);
    return false;
  }
  return true;
}

UpdateOutcome CKorvaneChargerDlg::ConfirmAndInstall(const FirmwareImage& image) {
  // The monitor may tick inside this box; the states are not tested again after it.
  if (host.MessageBox(kInstallUpdate, kBoxCaption, kMbOkCancel | kMbIconWarning) == kIdCancel) {
    SetUiMode(UiMode::SelectFile);
    return End({UpdateOutcome::Cancelled, EndReason::Declined});
  }
  progress.length = image.length;

  SetProgressText(kProgressCleared);
  host.UpdateWindow();
  host.KillTimer(kMonitorTimerId);
  AwakeHold awake(host);
  uart.Purge(kPurgeAll);

  if (const auto failure = RunUpdateHandshake(uart)) {
    UpdateEnding ending{UpdateOutcome::Failed, failure->notWritten ? EndReason::HandshakeWriteFailed
                                                                   : EndReason::HandshakeBadReply};
    ending.step = failure->step;
    return FailUpdate(failure->message, ending, awake);
  }

  // Block transfer: a block advances only when the charger accepts it.
  progress.phase = UpdatePhase::Transferring;
  std::int32_t blockOffset = 0;
  std::int32_t blockNumber = 1;
  std::uint8_t resendCount = 0;
  // A failing block, named by its number and where it starts in the image.
  const auto blockFailure = [&](EndReason reason) {
    UpdateEnding ending{UpdateOutcome::Failed, reason};
    ending.block = blockNumber;
    ending.offset = blockOffset;
    return ending;
  };
  while (blockOffset < image.length) {
    // Files whose chain runs past the end are refused before the question; this stays as
    // the last line of defence: no byte outside the image ever reaches the charger.
    if (!BlockFits(image, blockOffset)) break;

    SetProgressText(ProgressText(progress.acknowledgedBytes, image.length));
    host.UpdateWindow();
    uart.Purge(kPurgeAll);
    host.PumpWaitingMessages();
    if (host.StopRequested()) return AbandonUpdate(blockFailure(EndReason::Interrupted), awake);

    const std::int32_t size = BlockSize(image, blockOffset);
    const auto* block = image.data.data() + blockOffset;
    switch (SendBlockOnce(uart, block, static_cast<std::uint32_t>(size))) {
      case BlockReply::Accepted:
        progress.acknowledgedBytes += size;
        resendCount = 0;
        blockOffset += size;
        ++blockNumber;
        break;
      case BlockReply::WriteFailed:
        return FailUpdate(kBlockWriteError, blockFailure(EndReason::BlockWriteFailed), awake);
      case BlockReply::NoReply:
        return FailUpdate(kBlockNoAck, blockFailure(EndReason::BlockNoAck), awake);
      case BlockReply::CrcError:
        return FailUpdate(kBlockCrcErrorText, blockFailure(EndReason::BlockCrcError), awake);
      case BlockReply::Unusable:
        ++resendCount;
        if (resendCount >= kMaxUnusableReplies) {
          return FailUpdate(kBlockResendLimit, blockFailure(EndReason::BlockResendsExhausted),
                            awake);
        }
        break;
    }
  }

  if (progress.acknowledgedBytes != image.length) {
    return FailUpdate(kByteCountError, blockFailure(EndReason::LengthMismatch), awake);
  }

  progress.phase = UpdatePhase::Finishing;
  SetProgressText(kComplete);
  host.UpdateWindow();
  WaitAtLeast(clock_, kAfterTransferWaitMs);
  SetProgressText(kChecking);
  host.UpdateWindow();
  RunClosingCheck(uart);
  awake.Release();
  SetProgressText(kUpdatedSuccessfully);
  host.UpdateWindow();
  WaitAtLeast(clock_, kAfterSuccessWaitMs);
  SetUiMode(UiMode::SelectFile);
  host.SetTimer(kMonitorTimerId, kMonitorPeriodMs);
  return End({UpdateOutcome::Succeeded, EndReason::None});
}

void CKorvaneChargerDlg::SetProgressText(std::u16string_view text) {
  host.SetControlText(kProgressText, text);
}

// Every failure after the timer was stopped: the message, then the monitor resumes.
UpdateOutcome CKorvaneChargerDlg::FailUpdate(std::u16string_view message,
                                             const UpdateEnding& ending, AwakeHold& awake) {
  awake.Release();
  // Recorded before the box: a caller watching the window sees why while it is shown.
  End(ending);
  host.MessageBox(message, std::nullopt, kMbOk);
  host.SetTimer(kMonitorTimerId, kMonitorPeriodMs);
  SetUiMode(UiMode::SelectFile);
  return ending.outcome;
}

// The host asked to stop between blocks: no box (the host tells it), the monitor resumes.
UpdateOutcome CKorvaneChargerDlg::AbandonUpdate(const UpdateEnding& ending, AwakeHold& awake) {
  awake.Release();
  End(ending);
  host.SetTimer(kMonitorTimerId, kMonitorPeriodMs);
  SetUiMode(UiMode::SelectFile);
  return ending.outcome;
}

}  // namespace korvane
