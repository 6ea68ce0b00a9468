// The main window, portable: its fields, modes and handlers. It reaches the windowing
// system only through its DialogHost; every shell routes its platform events here and
// reads its state through the const accessors.
//
// Where each part is defined:
//   korvane_charger_dlg.cpp  construction, SetUiMode, OnTimer, the accessors
//   window_init.cpp          OnInitDialog, OnSysCommand
//   painting.cpp             OnPaint, OnCtlColor
//   pointer.cpp              OnMouseMove, OnLButtonDown, ActivateAction, ChooseUpdateFile
//   keyboard.cpp             OnKeyCommand (Ctrl+O, Ctrl+U)
//   given_file.cpp           AcceptsGivenFiles, TakeGivenFiles (a dropped file, or one on
//                            the command line)
//   window_monitor.cpp       MonitorStep, QueryVersion (the connection monitor)
//   window_update.cpp        RunFirmwareUpdate and its endings
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "image/update_file.h"
#include "link/clock.h"
#include "link/device_inventory.h"
#include "link/port_discovery.h"
#include "link/serial_device.h"
#include "link/usb_uart.h"
#include "ui/dialog_host.h"
#include "ui/key_command.h"
#include "ui/layout.h"
#include "ui/update_ending.h"
#include "ui/update_history.h"

namespace korvane {

// Which of the three action controls shows (0 before OnInitDialog).
enum class UiMode : std::int32_t {
  SelectFile = 1,
  SendData = 2,
  Busy = 3,
};

// The stretch of an update the progress text belongs to.
enum class UpdatePhase {
  Idle,          // no update runs
  Preparing,     // connection, file, question and handshake
  Transferring,  // blocks go out; the text shows the share the charger has accepted
  Finishing,     // after the transfer: complete, checking, and how it ended
};

// Where a running update stands, for hosts that show more than the progress text.
struct UpdateProgress {
  UpdatePhase phase = UpdatePhase::Idle;
  std::int32_t acknowledgedBytes = 0;
  std::int32_t length = 0;
};

// What the static-control colour request answers.
struct ControlColours {
  bool whiteOnBlack;  // white text, black text background, black stock brush
};

class CKorvaneChargerDlg {
 public:
  CKorvaneChargerDlg(DialogHost& host, SerialDevice& device, Clock& clock, DeviceInventory& inventory);
  virtual ~CKorvaneChargerDlg();
  CKorvaneChargerDlg(const CKorvaneChargerDlg&) = delete;
  CKorvaneChargerDlg& operator=(const CKorvaneChargerDlg&) = delete;

  // Message handlers, one per window message the window handles itself.
  bool OnInitDialog();
  bool OnSysCommand(std::uint32_t id);  // true: handled; false: default processing
  void OnPaint();
  IconHandle OnQueryDragIcon() const { return appIcon; }
  ControlColours OnCtlColor(int kind) const;
  void OnMouseMove(std::uint32_t keyFlags, std::int32_t x, std::int32_t y);
  void OnLButtonDown(std::uint32_t keyFlags, std::int32_t x, std::int32_t y);
  void OnTimer(std::uint32_t timerId);
  void OnKeyCommand(KeyCommand command);

  // Every later update ending leaves a record there, with the caller's context (null:
  // none is kept).
  void RecordUpdatesTo(UpdateHistory* history, AttemptContext context);

  // Operations.
  void SetUiMode(UiMode mode);  // unknown values change nothing
  std::u16string ChooseUpdateFile();
  void MonitorStep();
  void QueryVersion();
  UpdateOutcome RunFirmwareUpdate(std::u16string path);
  // The same with an image already read and checked (one file for many chargers): only
  // the file step is left out.
  UpdateOutcome RunFirmwareUpdate(const FirmwareImage& checked);
  // What a click on the action area does in the current mode: choose a file, start the
  // update with it, or nothing while one runs.
  void ActivateAction();
  // Files handed over without the file dialog (dropped, or named on the command line):
  // whether they would be taken now, and taking them as if chosen in the dialog.
  bool AcceptsGivenFiles(std::span<const std::u16string> paths) const;
  bool TakeGivenFiles(std::span<const std::u16string> paths);

  // State, for hosts.
  // True while a firmware update runs: a host that is asked to close waits for it.
  bool UpdateRunning() const { return progress.phase != UpdatePhase::Idle; }
  // The bridge's port is open and the USB lamp lit.
  bool LinkUp() const;
  // The charger answered ready on a working link and the tick that reads its version has
  // run: what a host waits for before it reads the version or starts an update.
  bool ChargerReady() const;
  UiMode Mode() const { return uiMode; }
  const UpdateProgress& Progress() const { return progress; }
  std::optional<UpdateOutcome> LastUpdateOutcome() const { return lastUpdateOutcome; }
  const UpdateFileCheck& LastFileCheck() const { return lastFileCheck; }
  // The firmware version the window shows ("V 1.05-C"), as last read; empty before one.
  const std::u16string& ShownVersion() const { return shownVersion_; }
  // Why the last firmware update run here ended, and where (none yet: nullopt).
  const std::optional<UpdateEnding>& LastUpdateEnding() const { return lastEnding_; }

  DialogHost& host;
  PortDiscovery discovery;
  UsbUart uart;
  std::u16string usbPrompt;
  std::u16string chargerPrompt;
  std::u16string readyPrompt;
  Rect linkArea{};
  Rect actionArea{};
  Rect indicatorArea{};
  UiMode uiMode{};
  std::u16string firmwarePath;
  IconHandle appIcon = 0;
  UpdateProgress progress;
  // How the last update started from the window ended (none yet: nullopt).
  std::optional<UpdateOutcome> lastUpdateOutcome;
  // What the last update found of its file.
  UpdateFileCheck lastFileCheck;

 private:
  void ShowModeControls(UiMode mode);
  void SetProgressText(std::u16string_view text);
  bool ReadyForUpdate();
  UpdateOutcome RefuseFile();
  UpdateOutcome ConfirmAndInstall(const FirmwareImage& image);
  class AwakeHold;
  UpdateOutcome FailUpdate(std::u16string_view message, const UpdateEnding& ending,
                           AwakeHold& awake);
  UpdateOutcome AbandonUpdate(const UpdateEnding& ending, AwakeHold& awake);
  UpdateOutcome End(const UpdateEnding& ending);
  void BeginAttempt(std::u16string filePath);

  Clock& clock_;
  bool tickRunning_ = false;
  std::optional<UpdateEnding> lastEnding_;
  UpdateHistory* history_ = nullptr;
  AttemptContext attemptContext_;
  UpdateRecord attempt_;      // the running attempt, as far as it is known
  std::u16string shownVersion_;  // the firmware version last shown
};

}  // namespace korvane
