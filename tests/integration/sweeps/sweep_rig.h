// One sweep scenario's parts, all real but the host: the simulator program on a pty,
// registered in its own devices directory; the Linux inventory over that directory (and
// an empty sysfs); the POSIX serial port behind a WatchedLine; the monotonic clock; the
// window object with a RecordingHost. The monitor's ticks are run back to back (the
// timer's 500 ms between them changes nothing the window does), the update by the two
// clicks a user makes.
//
// With quick pauses, the update's fixed pauses of a second or more (the 1 s before the
// closing check, the 5 s after success) pass in a few milliseconds while the clock
// reports them whole; reads keep their real time-outs. The charger cannot tell: it
// never waits on those pauses. Scenarios that end in success use it to stay cheap.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/clock.h"
#include "link/posix/linux_inventory.h"
#include "link/posix/posix_clock.h"
#include "link/posix/posix_serial_device.h"
#include "support/recording_host.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "presenter/korvane_charger_dlg.h"
#include "watched_line.h"

namespace korvane::testing {

using Bytes = std::vector<std::uint8_t>;

class QuickPauses final : public Clock {
 public:
  explicit QuickPauses(Clock& real) : real_(real) {}
  std::uint32_t TickCount() override { return real_.TickCount() + skipped_; }
  void Sleep(std::uint32_t ms) override {
    if (ms < kLongPauseMs) return real_.Sleep(ms);
    real_.Sleep(kShortenedToMs);
    skipped_ += ms - kShortenedToMs;
  }

 private:
  static constexpr std::uint32_t kLongPauseMs = 1000;
  static constexpr std::uint32_t kShortenedToMs = 5;
  Clock& real_;
  std::uint32_t skipped_ = 0;
};

// `blocks` blocks of `content` bytes each, every byte different from its neighbours.
Bytes ChainImage(int blocks, int content);

struct Ending {
  UpdateOutcome outcome = UpdateOutcome::Failed;
  std::vector<std::string> boxes;  // shown by the update, "Install Update?" included
  std::string progress;            // the progress control's last text
  double seconds = 0;              // from the second click to the ending
};

class SweepRig {
 public:
  // `simArgs` go to the simulator after its devices directory and record file.
  SweepRig(std::vector<std::string> simArgs, Bytes image, bool quickPauses = false);
  ~SweepRig();

  // The simulator printed its path and the window started; false with a reason.
  bool Started(std::string& why) const;

  void Tick();
  // Ticks until the charger lamp is lit and the version shown; false after `maxTicks`.
  bool TickUntilReady(int maxTicks);
  Ending Update();

  // Pulls the bridge through the simulator's stdin and waits until it is gone.
  bool Unplug();
  // Ends the simulator (it writes the record of a transfer under way) and gives the
  // record: the blocks it accepted, in order.
  Bytes StopAndRecord();
  std::string SimLog() const { return sim_->Log(); }
  const std::filesystem::path& DevicesDir() const { return sim_->DevicesDir(); }

  const Bytes& image() const { return image_; }
  RecordingHost host;
  std::unique_ptr<korvane::testing::SimProcess> sim_;

 private:
  Bytes image_;
  TempDir folder_{"korvane-sweep"};
  std::filesystem::path updateFile_;
  std::optional<std::string> path_;

 public:
  std::unique_ptr<LinuxInventory> inventory;
  std::unique_ptr<PosixSerialDevice> device;
  std::unique_ptr<WatchedLine> line;
  PosixClock realClock;
  QuickPauses quickClock{realClock};
  std::unique_ptr<CKorvaneChargerDlg> dlg;
};

// The longest the window may take over `blocks` blocks when each step is given its
// whole time-out, plus slack for a busy machine: an ending later than this is a hang.
std::chrono::milliseconds WorstCase(int blocks, int sendsPerBlock = 1, bool closing = true);

}  // namespace korvane::testing
