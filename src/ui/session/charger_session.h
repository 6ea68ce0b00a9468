// One charger's session without a user: the monitor ticked every 500 ms on the link's
// clock until the charger is ready, then its version told or an image installed through
// the window object's own operation. Every ending is a typed result, told to the
// observer and returned.
#pragma once

#include <cstdint>

#include "image/firmware_image.h"
#include "link/clock.h"
#include "link/device_inventory.h"
#include "link/serial_device.h"
#include "link/sleep_inhibitor.h"
#include "ui/korvane_charger_dlg.h"
#include "ui/session/session_host.h"
#include "ui/session/session_observer.h"

namespace korvane {

class ChargerSession {
 public:
  ChargerSession(SessionObserver& observer, SerialDevice& device, Clock& clock,
                 DeviceInventory& inventory, SleepInhibitor* inhibitor = nullptr);

  // Interrupts counted by the program: they end the wait or the question at once, and a
  // running transfer as the interrupt rule says (the counts outlive the session).
  void WatchInterrupts(const InterruptCounts& counts) { host_.WatchInterrupts(&counts); }

  // One tick of the connection monitor, as timer 1 gives the window.
  void Tick();
  // Ticks until the charger is ready and its version query has run, `waitMs` has passed
  // (0: one tick) or an interrupt ends the wait. Tells Ready once it is, and what the
  // wait saw when it ends with nothing ready in time.
  bool WaitForReady(std::uint32_t waitMs);
  // The version, told as Version; the reason is NoCharger, VersionReadFailed or
  // Interrupted when it could not be had.
  UpdateEnding ReadVersion(std::uint32_t waitMs);
  // Waits for the charger and installs the image (read and checked once by the caller).
  UpdateEnding Flash(const FirmwareImage& image, std::uint32_t waitMs);

  // Where the window leaves the record of each update it runs, and what it says of the
  // program, the charger and the file.
  void RecordUpdatesTo(UpdateHistory* history, AttemptContext context) {
    window_.RecordUpdatesTo(history, std::move(context));
  }

  const CKorvaneChargerDlg& Window() const { return window_; }
  // The last message box's text, for a summary to show again.
  const std::u16string& LastBoxText() const { return host_.LastBoxText(); }
  // Where the link explains a port that will not open: the observer, as a box.
  MessageSink& Messages() { return host_; }

 private:
  UpdateEnding Tell(const UpdateEnding& ending);
  // How a wait that found nothing ready ends: stopped, or out of time.
  UpdateEnding NotReady();
  void WatchLink(WaitSeen& seen);

  SessionObserver& observer_;
  SessionHost host_;
  Clock& clock_;
  CKorvaneChargerDlg window_;
  bool linkUp_ = false;
  bool interrupted_ = false;
};

}  // namespace korvane
