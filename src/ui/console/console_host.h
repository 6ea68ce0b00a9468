// The main window object's host on a terminal: control texts become lines or a progress
// bar, message boxes become messages on stderr, the confirmation a question on the
// terminal (or the --yes answer), and the file dialog answers with the file named on the
// command line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "link/clock.h"
#include "link/sleep_inhibitor.h"
#include "ui/console/json_events.h"
#include "ui/headless_dialog_host.h"
#include "ui/korvane_charger_dlg.h"

namespace korvane {

struct ConsoleOptions {
  bool assumeYes = false;      // answer "Install Update?" with OK
  bool interactive = false;    // stdin is a terminal: the question may be asked
  bool progressBar = false;    // stdout is a terminal: redraw one line
  int columns = 80;            // the terminal's width, which the bar's line must not reach
  SleepInhibitor* sleepInhibitor = nullptr;  // keeps the computer awake during a transfer
  EventSink* events = nullptr;  // --json, a station's logs: every event also there
  std::string charger;           // the name events carry
  UpdateHistory* history = nullptr;  // where each update leaves its record
  AttemptContext attempt;            // what the record says of the program and the charger
};

class ConsoleHost final : public HeadlessDialogHost {
 public:
  ConsoleHost(const ConsoleOptions& options, Clock& clock, std::FILE* out, std::FILE* err);

  // The window object whose update progress the bar shows; set once it exists.
  void Attach(const CKorvaneChargerDlg* window) { window_ = window; }
  void SetFileChoice(std::u16string path) { fileChoice_ = std::move(path); }

  bool TimerRunning() const { return timerRunning_; }
  const std::u16string& VersionText() const { return versionText_; }
  const std::vector<std::u16string>& Errors() const { return errors_; }
  bool Declined() const { return declined_; }
  // An event for --json; nothing without it.
  void Event(std::string_view event, nlohmann::json fields = {});

  void SetControlText(int id, std::u16string_view text) override;
  void UpdateWindow() override;
  int MessageBox(std::u16string_view text, std::optional<std::u16string_view> caption,
                 std::uint32_t type) override;
  std::optional<std::u16string> ChooseFile(const FileDialogSettings&) override;
  void SetTimer(std::uint32_t, std::uint32_t) override { timerRunning_ = true; }
  void KillTimer(std::uint32_t) override { timerRunning_ = false; }
  void OpenWebAddress(std::u16string_view address) override;
  void KeepSystemAwake(bool awake) override { KeepAwakeWith(options_.sleepInhibitor, awake); }

 private:
  void DrawProgressBar();
  void EndProgressLine();
  bool ShowingTransfer() const;

  ConsoleOptions options_;
  Clock& clock_;
  std::FILE* out_;
  std::FILE* err_;
  const CKorvaneChargerDlg* window_ = nullptr;
  std::optional<std::u16string> fileChoice_;
  std::u16string versionText_;
  std::u16string lastProgressText_;
  std::vector<std::u16string> errors_;
  bool timerRunning_ = false;
  bool declined_ = false;
  bool barShown_ = false;
  std::size_t barLineLength_ = 0;  // what the next redraw has to cover
  std::int32_t eventBytes_ = -1;  // acknowledged bytes of the last progress event
  std::uint32_t transferStart_ = 0;
  bool transferTimed_ = false;
};

}  // namespace korvane
