/*
 * Plays the window's user from outside: it calls the timer handler itself and triggers the same
 * actions a click would. Each command first waits for a ready charger and returns the wait's exit
 * code if none comes. The version and the message boxes collect in the host, and the printing and
 * the result event read them from there.
 */
#include "ui/console/charger_session.h"

#include <optional>

#include "image/update_file.h"
#include "ui/console/exit_codes.h"
#include "util/utf.h"

namespace korvane {

ChargerSession::ChargerSession(const ConsoleOptions& options, SerialDevice& device, Clock& clock,
                               DeviceInventory& inventory, std::FILE* out, std::FILE* err)
    : host_(options, clock, out, err),
      clock_(clock),
      window_(host_, device, clock, inventory),
      out_(out),
      err_(err) {
  // The window takes a reference to the host, so the pointer back can only be set once both exist.
  // Without it the host sees no transfer and draws no bar.
  host_.Attach(&window_);
  window_.RecordUpdatesTo(options.history, options.attempt);
  window_.OnInitDialog();
}

int ChargerSession::WaitForCharger(std::uint32_t waitMs) {
  const std::uint32_t start = clock_.TickCount();
  for (;;) {
    const std::uint32_t tickStart = clock_.TickCount();
    // A tick runs before the deadline is tested, so a charger can be found even with a wait of 0.
    window_.OnTimer(kMonitorTimerId);
    if (window_.ChargerReady()) {
      host_.Event("ready");
      return kExitSuccess;
    }
    if (clock_.TickCount() - start >= waitMs) {
      std::fprintf(err_, "No ready charger within %u s: %s\n", waitMs / 1000,
                   !window_.LinkUp()
                       ? "the charger's USB bridge was not found or could not be opened"
                       : "the charger did not answer in update mode (press + and - together)");
      return kExitNoCharger;
    }
    const std::uint32_t spent = clock_.TickCount() - tickStart;
    // The tick's own time counts toward the period: with 500 ms, a tick that took 120 ms is
    // followed by a wait of at least 380 ms. The test also keeps the unsigned subtraction from
    // wrapping after a longer tick.
    if (spent < kMonitorPeriodMs) WaitAtLeast(clock_, kMonitorPeriodMs - spent);
  }
}

int ChargerSession::PrintVersion(std::uint32_t waitMs) {
  const int waited = WaitForCharger(waitMs);
  if (waited != kExitSuccess) return waited;
  if (host_.VersionText().empty()) return kExitFailed;  // the query's error is already shown
  std::fprintf(out_, "%s\n", ToUtf8(host_.VersionText()).c_str());
  return kExitSuccess;
}

void ChargerSession::AnnounceCharger() {
  if (!host_.VersionText().empty()) {
    std::fprintf(out_, "Charger ready, firmware %s\n", ToUtf8(host_.VersionText()).c_str());
  }
}

int ChargerSession::Flash(const std::u16string& path, std::uint32_t waitMs) {
  const int waited = WaitForCharger(waitMs);
  if (waited != kExitSuccess) return waited;
  AnnounceCharger();
  // The choice has to be stored before the action runs, since the host's file dialog just returns
  // what is stored.
  host_.SetFileChoice(path);
  window_.ActivateAction();  // choose the file
  // Both steps use the same action, so the mode has to show that the file was taken before the
  // action is triggered again.
  if (window_.Mode() != UiMode::SendData) {
    std::fprintf(err_, "The update file was not accepted\n");
    return kExitBadFile;
  }
  window_.ActivateAction();  // start the update
  const std::optional<UpdateOutcome> outcome = window_.LastUpdateOutcome();
  return outcome ? ExitCodeOf(*outcome) : kExitFailed;
}

int ChargerSession::FlashImage(const FirmwareImage& image, std::uint32_t waitMs) {
  const int waited = WaitForCharger(waitMs);
  if (waited != kExitSuccess) return waited;
  AnnounceCharger();
  return ExitCodeOf(window_.RunFirmwareUpdate(image));
}

int ChargerSession::Result(int exitCode) {
  const char* outcome = "failed";
  switch (exitCode) {
    case kExitSuccess: outcome = "succeeded"; break;
    case kExitNoCharger: outcome = "no charger"; break;
    case kExitBadFile: outcome = "refused file"; break;
    default: break;
  }
  nlohmann::json fields{{"outcome", outcome}, {"exit", exitCode}};
  // The latest message box is the one told; a success leaves out any earlier ones.
  if (exitCode != kExitSuccess && !host_.Errors().empty()) {
    fields["message"] = ToUtf8(host_.Errors().back());
  }
  host_.Event("result", std::move(fields));
  return exitCode;
}

int ChargerSession::ExitCodeOf(UpdateOutcome outcome) {
  switch (outcome) {
    case UpdateOutcome::Succeeded:
      return kExitSuccess;
    case UpdateOutcome::FileError:
      std::fprintf(err_, "%s\n", DescribeRefusal(window_.LastFileCheck()).c_str());
      return kExitBadFile;
    // NotConnected gives 1 here; in this class 3 comes only from the wait.
    case UpdateOutcome::NotConnected:
    case UpdateOutcome::Cancelled:
    case UpdateOutcome::Failed:
      break;
  }
  return kExitFailed;
}

}  // namespace korvane
