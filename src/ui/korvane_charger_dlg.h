// The main window, portable: its fields, modes and handlers. It reaches the windowing
// system only through its DialogHost; every shell routes its platform events here.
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

namespace korvane {

enum UiMode : std::int32_t {
  SelectFile = 1,
  SendData = 2,
  Busy = 3,
};

// How a firmware update ended. The window ignores it; the command line turns it into
// its exit code.
enum class UpdateOutcome {
  Succeeded,
  NotConnected,  // no USB link or no ready charger: nothing was opened
  FileError,     // the file was refused (lastFileCheck says why): nothing was sent
  Cancelled,     // the user declined "Install Update?"
  Failed,        // a step of the transfer failed; its message was shown
};

// Where a running update stands, for hosts that show more than the progress text.
struct UpdateProgress {
  bool running = false;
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

  // Operations.
  void SetUiMode(std::int32_t mode);
  std::u16string ChooseUpdateFile();
  void MonitorStep();
  void QueryVersion();
  UpdateOutcome RunFirmwareUpdate(std::u16string path);
  // What a click on the action area does in the current mode.
  void ActivateAction();
  // Files handed over without the file dialog (dropped, or named on the command line):
  // whether they would be taken now, and taking them as if chosen in the dialog.
  bool AcceptsGivenFiles(std::span<const std::u16string> paths) const;
  bool TakeGivenFiles(std::span<const std::u16string> paths);

  // True while a firmware update runs: a host that is asked to close waits for it.
  bool UpdateRunning() const { return progress.running; }

  DialogHost& host;
  PortDiscovery discovery;
  UsbUart uart;
  std::u16string usbPrompt;
  std::u16string chargerPrompt;
  std::u16string readyPrompt;
  Rect linkArea{};
  Rect actionArea{};
  Rect indicatorArea{};
  std::int32_t uiMode = 0;
  std::u16string firmwarePath;
  IconHandle appIcon = 0;
  UpdateProgress progress;
  // How the last update started from the window ended (none yet: nullopt).
  std::optional<UpdateOutcome> lastUpdateOutcome;
  // What the last update found of its file.
  UpdateFileCheck lastFileCheck;

 private:
  void ShowModeControls(std::int32_t mode);
  void SetProgressText(std::u16string_view text);
  UpdateOutcome FailUpdate(std::u16string_view message);

  Clock& clock_;
  bool tickRunning_ = false;
};

}  // namespace korvane
