// Drives the main window object from a terminal: ticks the connection monitor every
// 500 ms until a charger is ready, then reads its version or installs an update through
// the same actions a user takes in the window.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "image/firmware_image.h"
#include "link/clock.h"
#include "link/device_inventory.h"
#include "link/serial_device.h"
#include "ui/console/console_host.h"
#include "ui/korvane_charger_dlg.h"

namespace korvane {

// A bridge found present, as the output names it.
struct FoundCharger {
  std::string name;  // its bridge's serial and where it is plugged in
  std::string port;  // "COM3 /dev/ttyUSB0"
  std::string node;  // the device node its link opens
  std::int32_t portNumber = -1;  // the COM number the system gave it
};

class ChargerSession;

// Makes a charger's link and session on the calling thread and hands the session to
// `use` (the program knows the platform's link; the commands for many chargers do not).
using WithSession =
    std::function<void(const FoundCharger& charger, const ConsoleOptions& options, std::FILE* out,
                       std::FILE* err, const std::function<void(ChargerSession&)>& use)>;

class ChargerSession {
 public:
  ChargerSession(const ConsoleOptions& options, SerialDevice& device, Clock& clock,
                 DeviceInventory& inventory, std::FILE* out, std::FILE* err);

  // Ticks until the charger is ready and its version has been read, or waitMs passes.
  // Returns an exit code.
  int WaitForCharger(std::uint32_t waitMs);
  int PrintVersion(std::uint32_t waitMs);
  int Flash(const std::u16string& path, std::uint32_t waitMs);
  // The same with an image read and checked once for many chargers.
  int FlashImage(const FirmwareImage& image, std::uint32_t waitMs);
  // The run's exit code, told as the result event of --json.
  int Result(int exitCode);

  CKorvaneChargerDlg& Window() { return window_; }
  ConsoleHost& Host() { return host_; }

 private:
  void AnnounceCharger();
  int ExitCodeOf(UpdateOutcome outcome);

  ConsoleHost host_;
  Clock& clock_;
  CKorvaneChargerDlg window_;
  std::FILE* out_;
  std::FILE* err_;
};

}  // namespace korvane
