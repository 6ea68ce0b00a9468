// An update file that is no plain file: a FIFO with or without a writer, a directory, a
// device that never ends. Chosen in the file dialog (or named on the command line), it
// must be refused with "Read File Error!" before anything is sent, at once: a FIFO
// would otherwise block the open or the reads for ever. Each case runs in a child
// process with a deadline, so that a hang fails the test instead of stalling it.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "fakes/fake_clock.h"
#include "fakes/fake_inventory.h"
#include "fakes/fake_serial_device.h"
#include "image/firmware_image.h"
#include "image/update_file.h"
#include "core/update_texts.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"
#include "presenter/korvane_charger_dlg.h"
#include "util/utf.h"

namespace korvane::testing {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kBound{5000};
constexpr int kRefused = 0;
constexpr int kAccepted = 1;
constexpr int kWrongEnding = 2;

// The child's exit status, or nullopt when it had not ended by the deadline (it is
// killed then).
std::optional<int> RunBounded(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  if (child < 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  for (;;) {
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) {
      return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(milliseconds(10));
  }
}

class UpdateFileKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Ready());
    fifo_ = folder_ / "update.tp";
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    std::filesystem::create_directory(folder_ / "folder.tp");
  }
  void TearDown() override {
    if (writer_ >= 0) ::close(writer_);
  }
  // Someone holds the FIFO open for writing and never writes.
  void HoldWriter() { writer_ = ::open(fifo_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC); }

  TempDir folder_{"korvane-kinds"};
  std::filesystem::path fifo_;
  int writer_ = -1;
};

// The reader refuses the path: it does not open, or what it reads is not an image.
int ReadAsUpdateFile(const std::filesystem::path& path) {
  return LoadUpdateFile(path).check.Accepted() ? kAccepted : kRefused;
}

TEST_F(UpdateFileKinds, NoPlainFileIsEverReadAsAnImage) {
  EXPECT_EQ(RunBounded([&] { return ReadAsUpdateFile(fifo_); }), kRefused) << "a FIFO without a writer";
  HoldWriter();
  ASSERT_GE(writer_, 0);
  EXPECT_EQ(RunBounded([&] { return ReadAsUpdateFile(fifo_); }), kRefused) << "a FIFO whose writer is silent";
  EXPECT_EQ(RunBounded([&] { return ReadAsUpdateFile(folder_ / "folder.tp"); }), kRefused) << "a directory";
  EXPECT_EQ(RunBounded([] { return ReadAsUpdateFile("/dev/zero"); }), kRefused) << "an endless device";
}

// The whole update, started from the window with a FIFO as its file: the box, the mode,
// nothing sent, the monitor's timer never stopped.
TEST_F(UpdateFileKinds, WindowRefusesAFifoBeforeAnythingIsSent) {
  HoldWriter();
  const auto ending = RunBounded([&] {
    FakeClock clock;
    FakeSerialDevice device(clock);
    FakeInventory inventory;
    RecordingHost host;
    CKorvaneChargerDlg dlg(host, device, clock, inventory);
    dlg.OnInitDialog();
    device.isOpen = true;
    dlg.uart.portHandle = FakeSerialDevice::kHandle;
    dlg.uart.portOpen = 1;
    dlg.monitor.usbState = UsbState::Up;
    dlg.monitor.chargerState = ChargerState::Ready;
    dlg.SetUiMode(UiMode::Busy);
    const UpdateOutcome outcome = dlg.RunFirmwareUpdate(FromUtf8(fifo_.string()));
    const bool sound = outcome == UpdateOutcome::FileError && host.boxes.size() == 1 &&
                       host.boxes[0].text == kReadFileError && device.writes.empty() &&
                       dlg.uiMode == UiMode::SelectFile && host.timers.count(kMonitorTimerId) == 1;
    return sound ? kRefused : kWrongEnding;
  });
  EXPECT_EQ(ending, kRefused);
}

}  // namespace
}  // namespace korvane::testing
