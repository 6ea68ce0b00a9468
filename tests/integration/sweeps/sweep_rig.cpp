/*
 * Runs one update scenario end to end, with the simulator as a separate process and the window
 * driven by direct calls. The constructor writes the image out as hex text for the window to load,
 * then stacks inventory, serial port, watched line and window, each using the one before. Ticks
 * bring the link up, and two simulated clicks then run a whole update, whose results are read back
 * from the host and the window. The host's timer calls also tell the watched line when a transfer
 * begins and ends. Stopping the simulator comes last, since its record is read only after that.
 */
#include "sweep_rig.h"

#include <signal.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "link/posix/device_entries.h"
#include "util/utf.h"

namespace korvane::testing {
namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

constexpr std::int32_t kActionX = (kActionArea.left + kActionArea.right) / 2;
constexpr std::int32_t kActionY = (kActionArea.top + kActionArea.bottom) / 2;

std::string Hex(const Bytes& bytes) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

}  // namespace

// Each block is a two-byte length, high byte first, then its content. With content 10, block 1
// starts at offset 12 as 00 0A 26 31, since 1 * 37 + 0 * 11 + 1 is 38.
Bytes ChainImage(int blocks, int content) {
  Bytes image;
  for (int b = 0; b < blocks; ++b) {
    image.push_back(static_cast<std::uint8_t>(content >> 8));
    image.push_back(static_cast<std::uint8_t>(content & 0xFF));
    for (int i = 0; i < content; ++i) image.push_back(static_cast<std::uint8_t>(b * 37 + i * 11 + 1));
  }
  return image;
}

// Three blocks sent once with the closing checks give 10000 + 9300 + 15060 + 3000 = 37360 ms.
std::chrono::milliseconds WorstCase(int blocks, int sendsPerBlock, bool closing) {
  // Five handshake steps of 1 s each; per send a write, the 100 ms pause and the 2 s
  // reply time; 1 s, six closing checks of 510 ms and 5 s at the end; 3 s of slack.
  const int writeMs = 1000;  // the serial port's bound for a small write, and then some
  std::int64_t ms = 5 * (1000 + writeMs);
  ms += static_cast<std::int64_t>(blocks) * sendsPerBlock * (writeMs + 100 + 2000);
  if (closing) ms += 1000 + 6 * (writeMs + 510) + 5000;
  return milliseconds(ms + 3000);
}

SweepRig::SweepRig(std::vector<std::string> simArgs, Bytes image, bool quickPauses) : image_(std::move(image)) {
  std::vector<std::string> args{"--record", "@record"};
  args.insert(args.end(), simArgs.begin(), simArgs.end());
  sim_ = std::make_unique<korvane::testing::SimProcess>(std::move(args));
  // May come back empty; construction still carries on, so a test has to ask Started() before
  // using the rig.
  path_ = sim_->ReadLine();

  updateFile_ = folder_.Write("update.tp", Hex(image_) + "\r\n");

  inventory = std::make_unique<LinuxInventory>(
      LinuxInventoryRoots{folder_ / "no-sys", folder_ / "no-dev", sim_->DevicesDir()});
  device = std::make_unique<PosixSerialDevice>(*inventory);
  line = std::make_unique<WatchedLine>(*device, image_);
  dlg = std::make_unique<CKorvaneChargerDlg>(host, *line, quickPauses ? static_cast<Clock&>(quickClock) : realClock,
                                             *inventory);
  // The update stops the monitor's timer for the transfer and starts it again after.
  host.onCall = [this](const std::string& call) {
    // The trailing space ends the id, so a timer whose id merely begins with the same digits does
    // not match.
    if (call.starts_with("settimer " + std::to_string(kMonitorTimerId) + " ")) line->EndUpdate();
    if (call == "killtimer " + std::to_string(kMonitorTimerId)) line->BeginUpdate();
  };
  dlg->OnInitDialog();
}

SweepRig::~SweepRig() {
  dlg.reset();  // releases the port before the simulator goes
  sim_.reset();
}

bool SweepRig::Started(std::string& why) const {
  if (!path_) {
    why = "the simulator printed no path:\n" + sim_->Log();
    return false;
  }
  if (!folder_.Ready()) {
    why = "no temporary folder";
    return false;
  }
  return true;
}

void SweepRig::Tick() { dlg->OnTimer(kMonitorTimerId); }

bool SweepRig::TickUntilReady(int maxTicks) {
  for (int i = 0; i < maxTicks; ++i) {
    Tick();
    // Ready alone is not enough: after a failed version query the charger is ready with nothing
    // pending, yet the text is still empty.
    if (dlg->monitor.chargerState == ChargerState::Ready && dlg->monitor.versionPending == 0 && !host.Text(kVersionText).empty()) {
      return true;
    }
  }
  return false;
}

Ending SweepRig::Update() {
  host.fileChoice = FromUtf8(updateFile_.string());
  const std::size_t boxesBefore = host.boxes.size();
  dlg->OnLButtonDown(kMkLButton, kActionX, kActionY);  // the file dialog
  const auto start = SteadyClock::now();
  dlg->OnLButtonDown(kMkLButton, kActionX, kActionY);  // the update
  Ending ending;
  ending.seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
  // An update that left no outcome counts as failed.
  ending.outcome = dlg->lastUpdateOutcome.value_or(UpdateOutcome::Failed);
  const std::vector<std::string> boxes = host.BoxTexts();
  // The host keeps boxes from the whole scenario, so those shown before this update are cut off.
  ending.boxes.assign(boxes.begin() + static_cast<std::ptrdiff_t>(boxesBefore), boxes.end());
  const std::vector<std::u16string>& progress = host.textHistory[kProgressText];
  if (!progress.empty()) ending.progress = ToUtf8(progress.back());
  return ending;
}

bool SweepRig::Unplug() {
  sim_->Command("unplug");
  // Gone once no entry names its terminal (another simulator may share the directory).
  const auto listed = [this] {
    for (const DeviceEntry& entry : ReadTrustedEntries(sim_->DevicesDir())) {
      if (path_ && entry.path == *path_) return true;
    }
    return false;
  };
  const auto deadline = SteadyClock::now() + milliseconds(3000);
  while (listed()) {
    if (SteadyClock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return true;
}

// The wait lets the simulator finish writing before the file is read. A file that cannot be opened
// gives an empty record, the same as no accepted blocks.
Bytes SweepRig::StopAndRecord() {
  sim_->Signal(SIGTERM);
  sim_->Wait(milliseconds(5000));
  std::ifstream in(sim_->RecordPath(), std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace korvane::testing
