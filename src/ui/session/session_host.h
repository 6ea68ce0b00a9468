// The window object's host in a session: no screen, no user. Its texts and boxes become
// the observer's events, its question the observer's answer, its hold on sleep the
// platform's inhibitor. It never chooses a file: a session hands the window an image.
#pragma once

#include <cstdint>
#include <string>

#include "link/clock.h"
#include "link/sleep_inhibitor.h"
#include "ui/headless_dialog_host.h"
#include "ui/session/session_observer.h"

namespace korvane {

class SessionHost final : public HeadlessDialogHost {
 public:
  SessionHost(SessionObserver& observer, Clock& clock, SleepInhibitor* inhibitor)
      : observer_(observer), clock_(clock), inhibitor_(inhibitor) {}

  // The window whose progress the events carry; set once it exists.
  void Attach(const CKorvaneChargerDlg* window) { window_ = window; }
  bool TimerRunning() const { return timerRunning_; }
  // The text of the last message box, kept to be shown again in a summary.
  const std::u16string& LastBoxText() const { return lastBox_; }

  // Interrupts counted by the program; none: nothing stops the session.
  void WatchInterrupts(const InterruptCounts* counts) { interrupts_ = counts; }
  // Tells the observer what the interrupts counted since the last look mean now; true
  // once the session is to stop.
  bool LookAtInterrupts(bool transferring);

  void SetControlText(int id, std::u16string_view text) override;
  void UpdateWindow() override;
  int MessageBox(std::u16string_view text, std::optional<std::u16string_view> caption,
                 std::uint32_t type) override;
  std::optional<std::u16string> ChooseFile(const FileDialogSettings&) override { return std::nullopt; }
  void SetTimer(std::uint32_t, std::uint32_t) override { timerRunning_ = true; }
  void KillTimer(std::uint32_t) override { timerRunning_ = false; }
  void OpenWebAddress(std::u16string_view) override {}
  void KeepSystemAwake(bool awake) override { KeepAwakeWith(inhibitor_, awake); }
  // Before each block: the interrupts that came during the transfer.
  void PumpWaitingMessages() override { LookAtInterrupts(true); }
  bool StopRequested() override { return rule_.StopRequested(); }

 private:
  UpdateProgress Now() const { return window_ != nullptr ? window_->Progress() : UpdateProgress{}; }

  SessionObserver& observer_;
  Clock& clock_;
  SleepInhibitor* inhibitor_;
  const CKorvaneChargerDlg* window_ = nullptr;
  const InterruptCounts* interrupts_ = nullptr;
  InterruptRule rule_;
  std::u16string lastProgressText_;
  std::u16string lastBox_;
  bool timerRunning_ = false;
};

}  // namespace korvane
