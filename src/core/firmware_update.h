// The firmware update: the connection states tested once, the file taken (read whole and
// checked, once), the question, then the five-command handshake, the image block by block
// with one acknowledgement per block, the verdict and the closing check, all on the
// link's clock. Every ending is recorded once and then told, and returned.
#pragma once

#include <functional>
#include <string>

#include "core/connection_monitor.h"
#include "core/update_events.h"
#include "core/update_recorder.h"
#include "image/update_file.h"
#include "link/clock.h"
#include "link/sleep_inhibitor.h"
#include "link/usb_uart.h"

namespace korvane {

// Where the update takes its file from: read only after the connection states have
// passed (a file named by a path), or already read once (one file for many chargers).
struct UpdateFileSource {
  std::string name;                          // the file's own name, for the record
  std::function<const UpdateFile&()> read;  // called once at most
  FileOrigin origin = {};                    // where the file came from, for the record
};

class FirmwareUpdate {
 public:
  // `awake`: held from the start of the transfer until it has ended, however it ends (a
  // computer that sleeps halfway leaves the charger with part of its firmware); none
  // where the platform has no such service.
  FirmwareUpdate(ConnectionMonitor& monitor, UsbUart& uart, Clock& clock, SleepInhibitor* awake,
                 const UpdateRecorder& recorder)
      : monitor_(monitor), uart_(uart), clock_(clock), awake_(awake), recorder_(recorder) {}

  UpdateEnding Run(const UpdateFileSource& file, UpdateEvents& events);

 private:
  class AwakeHold;
  UpdateEnding Install(const UpdateFile& file, UpdateEvents& events, Attempt& attempt);
  UpdateEnding Transfer(const FirmwareImage& image, UpdateEvents& events);
  UpdateEnding End(const UpdateEnding& ending, UpdateEvents& events, const Attempt& attempt);

  ConnectionMonitor& monitor_;
  UsbUart& uart_;
  Clock& clock_;
  SleepInhibitor* awake_;
  const UpdateRecorder& recorder_;
};

}  // namespace korvane
