// The firmware update as the window shows it: the core runs it (core/firmware_update.h);
// the window turns its events into control 1006's texts, the boxes in their order, the
// monitor's timer stopped and started again, and the messages let run between blocks.
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "core/firmware_update.h"
#include "core/update_texts.h"
#include "presenter/korvane_charger_dlg.h"
#include "presenter/texts.h"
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

// The file's own name, as the record names it.
std::string FileName(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u"/\\");
  return ToUtf8(slash == std::u16string::npos ? path : path.substr(slash + 1));
}

// The file named by the window's path, read (once) only when the update asks for it.
UpdateFile ReadChosenFile(const std::u16string& path) {
  const std::optional<std::filesystem::path> filePath = FileSystemPath(path);
  if (filePath) return LoadUpdateFile(*filePath);
  UpdateFile unnamed;
  unnamed.name = FileName(path);
  unnamed.check.refusal = FileRefusal::CannotOpen;
  return unnamed;
}

}  // namespace

// The window's hold on sleep is its host's.
class CKorvaneChargerDlg::HostAwake final : public SleepInhibitor {
 public:
  explicit HostAwake(DialogHost& host) : host_(host) {}
  void Hold() override { host_.KeepSystemAwake(true); }
  void Release() override { host_.KeepSystemAwake(false); }

 private:
  DialogHost& host_;
};

// One update's events, shown in the window.
class CKorvaneChargerDlg::UpdateView final : public UpdateEvents {
 public:
  explicit UpdateView(CKorvaneChargerDlg& dlg) : dlg_(dlg) {
    dlg_.progress = UpdateProgress{};
    dlg_.progress.phase = UpdatePhase::Preparing;
  }
  ~UpdateView() override { dlg_.progress.phase = UpdatePhase::Idle; }
  UpdateView(const UpdateView&) = delete;
  UpdateView& operator=(const UpdateView&) = delete;

  void NotConnected(ConnectionProblem problem) override {
    // Without a link the box shows over the busy window; with a link but no ready
    // charger the window has gone back to SelectFile first.
    if (problem == ConnectionProblem::ChargerNotReady) dlg_.SetUiMode(UiMode::SelectFile);
    dlg_.host.MessageBox(kConnectionError, kBoxCaption, kMbIconError);
    if (problem == ConnectionProblem::NoLink) dlg_.SetUiMode(UiMode::SelectFile);
  }

  void FileRefused(const UpdateFile&) override {
    dlg_.host.MessageBox(kReadFileError, kBoxCaption, kMbIconError);
    dlg_.SetUiMode(UiMode::SelectFile);
  }

  InstallAnswer ConfirmInstall(const UpdateFile&) override {
    const int answer = dlg_.host.MessageBox(kInstallUpdate, kBoxCaption, kMbOkCancel | kMbIconWarning);
    return answer == kIdCancel ? InstallAnswer::Decline : InstallAnswer::Install;
  }

  void TransferStarting(std::int32_t length) override {
    dlg_.progress.length = length;
    dlg_.SetProgressText(kProgressCleared);
    dlg_.host.UpdateWindow();
    dlg_.host.KillTimer(kMonitorTimerId);
  }

  void BlockStarting(const TransferProgress& now) override {
    dlg_.progress.phase = UpdatePhase::Transferring;
    dlg_.progress.acknowledgedBytes = now.acknowledgedBytes;
    dlg_.SetProgressText(ProgressText(now.acknowledgedBytes, now.length));
    dlg_.host.UpdateWindow();
  }

  // The window's handlers run here (painting, the pointer, the link, the About box);
  // its update runs to its end.
  AfterBlockHook BetweenBlocks(const TransferProgress&) override {
    dlg_.host.PumpWaitingMessages();
    return AfterBlockHook::GoOn;
  }

  void BlockAccepted(const TransferProgress& now) override {
    dlg_.progress.acknowledgedBytes = now.acknowledgedBytes;
  }

  void TransferComplete(std::int32_t) override {
    dlg_.progress.phase = UpdatePhase::Finishing;
    dlg_.SetProgressText(kComplete);
    dlg_.host.UpdateWindow();
  }

  void Checking() override {
    dlg_.SetProgressText(kChecking);
    dlg_.host.UpdateWindow();
  }

  void Ended(const UpdateEnding& ending) override {
    dlg_.lastEnding_ = ending;
    switch (ending.outcome) {
      case UpdateOutcome::Succeeded:
        dlg_.SetProgressText(kUpdatedSuccessfully);
        dlg_.host.UpdateWindow();
        WaitAtLeast(dlg_.clock_, kAfterSuccessWaitMs);
        dlg_.SetUiMode(UiMode::SelectFile);
        dlg_.host.SetTimer(kMonitorTimerId, kMonitorPeriodMs);
        break;
      case UpdateOutcome::Failed:
        dlg_.host.MessageBox(EndingText(ending), std::nullopt, kMbOk);
        dlg_.host.SetTimer(kMonitorTimerId, kMonitorPeriodMs);
        dlg_.SetUiMode(UiMode::SelectFile);
        break;
      case UpdateOutcome::Cancelled:
        dlg_.SetUiMode(UiMode::SelectFile);
        break;
      case UpdateOutcome::NotConnected:
      case UpdateOutcome::FileError:
        break;  // their boxes have been shown
    }
  }

 private:
  CKorvaneChargerDlg& dlg_;
};

UpdateOutcome CKorvaneChargerDlg::RunFirmwareUpdate(std::u16string path) {
  UpdateView view(*this);
  HostAwake awake(host);
  FirmwareUpdate update(monitor, uart, clock_, &awake, recorder_);
  if (catalogFirmware_) {
    // Taken from the catalogue: the bytes checked against it when it was taken.
    const CatalogFirmware& taken = *catalogFirmware_;
    const UpdateFileSource source{taken.file.name, [&]() -> const UpdateFile& { return taken.file; },
                                  taken.origin};
    return update.Run(source, view).outcome;
  }
  std::optional<UpdateFile> file;
  const UpdateFileSource source{FileName(path), [&]() -> const UpdateFile& {
                                   return file.emplace(ReadChosenFile(path));
                                 }};
  return update.Run(source, view).outcome;
}

void CKorvaneChargerDlg::SetProgressText(std::u16string_view text) {
  host.SetControlText(kProgressText, text);
}

}  // namespace korvane
