#include "core/firmware_update.h"

#include "image/block_chain.h"
#include "protocol/charger_messages.h"
#include "protocol/update_exchanges.h"

namespace korvane {

// Keeps the computer awake from the start of the transfer until it is let go, at the
// latest when the update returns.
class FirmwareUpdate::AwakeHold {
 public:
  explicit AwakeHold(SleepInhibitor* inhibitor) : inhibitor_(inhibitor) {
    if (inhibitor_ != nullptr) inhibitor_->Hold();
  }
  ~AwakeHold() { Release(); }
  AwakeHold(const AwakeHold&) = delete;
  AwakeHold& operator=(const AwakeHold&) = delete;
  void Release() {
    if (inhibitor_ != nullptr) inhibitor_->Release();
    inhibitor_ = nullptr;
  }

 private:
  SleepInhibitor* inhibitor_;
};

UpdateEnding FirmwareUpdate::Run(const UpdateFileSource& source, UpdateEvents& events) {
  Attempt attempt;
  if (monitor_.Version()) attempt.firmwareBefore = monitor_.Version()->Text();
  attempt.port = uart_.PortName();
  attempt.file = RecordedFile{source.name, std::nullopt, {}, source.origin};

  // Connection states, tested once: nothing is opened and the monitor keeps ticking.
  if (!monitor_.LinkUp() || monitor_.chargerState != ChargerState::Ready) {
    events.NotConnected(monitor_.LinkUp() ? ConnectionProblem::ChargerNotReady
                                          : ConnectionProblem::NoLink);
    return End({UpdateOutcome::NotConnected, EndReason::ChargerNotConnected}, events, attempt);
  }

  // The file is read whole and checked before the question, so a file that cannot end in
  // success is refused before anything is sent; from here on its bytes are fixed.
  const UpdateFile& file = source.read();
  attempt.file = RecordedFile::Of(file, source.origin);
  if (!file.check.Accepted()) {
    events.FileRefused(file);
    return End(RefusalEnding(file.check), events, attempt);
  }
  // The monitor may tick inside the question; the states are not tested again after it.
  switch (events.ConfirmInstall(file)) {
    case InstallAnswer::Install:
      break;
    case InstallAnswer::Decline:
      return End({UpdateOutcome::Cancelled, EndReason::Declined}, events, attempt);
    case InstallAnswer::Stop:
      return End({UpdateOutcome::Cancelled, EndReason::Interrupted}, events, attempt);
  }
  return Install(file, events, attempt);
}

UpdateEnding FirmwareUpdate::Install(const UpdateFile& file, UpdateEvents& events,
                                     Attempt& attempt) {
  const FirmwareImage& image = *file.image;
  events.TransferStarting(image.length);
  AwakeHold awake(awake_);
  uart_.Purge(kPurgeAll);

  UpdateEnding ending;
  if (const auto failure = RunUpdateHandshake(uart_, [&](std::int32_t step) { events.HandshakeStep(step); })) {
    ending = {UpdateOutcome::Failed, failure->notWritten ? EndReason::HandshakeWriteFailed
                                                         : EndReason::HandshakeBadReply};
    ending.step = failure->step;
  } else {
    ending = Transfer(image, events);
  }
  if (ending.outcome == UpdateOutcome::Succeeded) {
    events.TransferComplete(image.length);
    WaitAtLeast(clock_, kAfterTransferWaitMs);
    events.Checking();
    RunClosingCheck(uart_);
  }
  awake.Release();
  return End(ending, events, attempt);
}

UpdateEnding FirmwareUpdate::Transfer(const FirmwareImage& image, UpdateEvents& events) {
  TransferProgress now;
  now.block = 1;
  now.blocks = static_cast<std::int32_t>(WalkBlockChain(image).blocks.size());
  now.length = image.length;
  std::uint8_t resendCount = 0;
  // A failing block, named by its number and where it starts in the image.
  const auto blockFailure = [&now](EndReason reason) {
    UpdateEnding ending{UpdateOutcome::Failed, reason};
    ending.block = now.block;
    ending.offset = now.offset;
    return ending;
  };

  // A block advances only when the charger accepts it.
  while (now.offset < image.length) {
    // Files whose chain runs past the end are refused before the question; this stays as
    // the last line of defence: no byte outside the image ever reaches the charger.
    if (!BlockFits(image, now.offset)) break;
    now.size = BlockSize(image, now.offset);
    now.attempt = resendCount + 1;

    events.BlockStarting(now);
    uart_.Purge(kPurgeAll);
    if (events.BetweenBlocks(now) == AfterBlockHook::Stop) {
      return blockFailure(EndReason::Interrupted);
    }

    const auto* block = image.data.data() + now.offset;
    switch (SendBlockOnce(uart_, block, static_cast<std::uint32_t>(now.size))) {
      case BlockReply::Accepted:
        now.acknowledgedBytes += now.size;
        events.BlockAccepted(now);
        resendCount = 0;
        now.offset += now.size;
        ++now.block;
        break;
      case BlockReply::WriteFailed:
        return blockFailure(EndReason::BlockWriteFailed);
      case BlockReply::NoReply:
        return blockFailure(EndReason::BlockNoAck);
      case BlockReply::CrcError:
        return blockFailure(EndReason::BlockCrcError);
      case BlockReply::Unusable:
        ++resendCount;
        if (resendCount >= kMaxUnusableReplies) return blockFailure(EndReason::BlockResendsExhausted);
        break;
    }
  }

  if (now.acknowledgedBytes != image.length) return blockFailure(EndReason::LengthMismatch);
  return {UpdateOutcome::Succeeded, EndReason::None};
}

// Every ending passes here once: recorded first, so that whoever watches the history sees
// why while the front end still shows it, then told.
UpdateEnding FirmwareUpdate::End(const UpdateEnding& ending, UpdateEvents& events,
                                 const Attempt& attempt) {
  recorder_.Record(attempt, ending);
  events.Ended(ending);
  return ending;
}

}  // namespace korvane
