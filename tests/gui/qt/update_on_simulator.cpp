// The whole road of an update through the real window: the Linux serial port, clock and
// inventory on the simulator's pseudo-terminal, real Qt events, real message boxes. Only
// the file dialog's answer is injected.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "box_answerer.h"
#include "link/posix/linux_bridges.h"
#include "link/posix/posix_clock.h"
#include "link/posix/posix_serial_device.h"
#include "link/sleep_inhibitor.h"
#include "core/update_record.h"
#include "image/update_file.h"
#include "history/history_file.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "presenter/layout.h"
#include "shells/qt/command_line.h"
#include "shells/qt/desktop_window.h"

namespace korvane::testing {
namespace {


std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The example's digit pairs as bytes (the file is well formed: upper-case pairs, one line).
std::vector<std::uint8_t> DecodedExample() {
  std::ifstream in(KORVANE_EXAMPLE_TP);
  std::string digits((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!digits.empty() && (digits.back() == '\n' || digits.back() == '\r')) digits.pop_back();
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// Keeps what the window's host asked of it: held or not, and how often each.
class RecordingInhibitor final : public SleepInhibitor {
 public:
  void Hold() override {
    held = true;
    ++holds;
  }
  void Release() override {
    held = false;
    ++releases;
  }
  bool held = false;
  int holds = 0;
  int releases = 0;
};

class UpdateOnSimulator : public ::testing::Test {
 protected:
  // The simulator's command line; a paced line's tests add to it.
  virtual std::vector<std::string> SimArgs() const { return {"--quiet", "--record", "@record"}; }

  void SetUp() override {
    simProcess = std::make_unique<SimProcess>(SimArgs());
    const auto node = sim().ReadLine();  // the pty path: the bridge is present
    ASSERT_TRUE(node.has_value()) << sim().Log();
    simNode = *node;
    const std::filesystem::path emptySys = sim().DevicesDir().parent_path() / "sys";
    std::filesystem::create_directories(emptySys);
    bridges = std::make_unique<LinuxBridges>(LinuxBridgeRoots{emptySys, "/dev", sim().DevicesDir()});
    device = std::make_unique<PosixSerialDevice>();
    window = std::make_unique<DesktopWindow>(*device, clock, *bridges);
    window->Host().fileChoice = [](const FileDialogSettings&) {
      return std::optional<std::u16string>(QString::fromUtf8(KORVANE_EXAMPLE_TP).toStdU16String());
    };
    window->Host().urlOpener = [](const QUrl&) {};
    window->Host().SetSleepInhibitor(&stayAwake);
    WatchBoxes();
    window->Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->Widget()));
  }
  void TearDown() override {
    boxes.Stop();
    window.reset();
    QApplication::processEvents();
  }

  QLabel* Label(int id) { return window->Widget().Controls().Label(id); }

  // Confirms "Install Update?"; any other box is an error the test reports.
  void WatchBoxes() { boxes.Start(); }

  // Records the progress text each time it is painted while the update runs inside the
  // click: what the user actually saw.
  class PaintedTexts : public QObject {
   public:
    explicit PaintedTexts(UpdateOnSimulator& test) : test_(test) {}

   protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() != QEvent::Paint) return false;
      const QString text = static_cast<QLabel*>(watched)->text();
      if (test_.progress.isEmpty() || test_.progress.back() != text) {
        test_.progress.push_back(text);
        test_.heldWhile.push_back(test_.stayAwake.held);
        if (test_.onProgress) test_.onProgress(text);
      }
      return false;
    }

   private:
    UpdateOnSimulator& test_;
  };

  void WatchProgress() { Label(kProgressText)->installEventFilter(&painted); }
  void StopWatchingProgress() { Label(kProgressText)->removeEventFilter(&painted); }

  bool WaitForReadyCharger() {
    return QTest::qWaitFor(
        [this] {
          const WindowControls& c = window->Widget().Controls();
          return c.Lamp(kUsbLamp) == LampPicture::Lit && c.Lamp(kChargerLamp) == LampPicture::Lit &&
                 !Label(kVersionText)->text().trimmed().isEmpty();
        },
        20000);
  }

  void ClickAction() {
    QTest::mouseClick(&window->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(440, 262));
  }

  void UpdateThroughTheWindow() {
    ASSERT_TRUE(WaitForReadyCharger());
    EXPECT_EQ(Label(kVersionText)->text(), QStringLiteral("V 1.05-C"));
    EXPECT_EQ(Label(kMessageLine)->text(), QStringLiteral("Ready to update.  Please select update file"));

    ClickAction();
    ASSERT_EQ(window->Dialog().uiMode, UiMode::SendData);
    EXPECT_TRUE(window->Widget().Controls().Control(kSendLabel)->isVisible());

    WatchProgress();
    ClickAction();  // runs the whole update, the confirmation included
    StopWatchingProgress();

    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Install Update?")});
    for (const char* shown : {"Transferring...0%", "Transferring...16%", "100% Complete", "Checking...",
                              "Updated Successfully!"}) {
      EXPECT_TRUE(progress.contains(QString::fromUtf8(shown))) << shown << " in " << progress.join(QStringLiteral(", ")).toStdString();
    }
    EXPECT_EQ(Label(kProgressText)->text(), QStringLiteral("Updated Successfully!"));
    EXPECT_EQ(window->Dialog().uiMode, UiMode::SelectFile);
    EXPECT_TRUE(window->Widget().Controls().Control(kSelectLabel)->isVisible());
    EXPECT_TRUE(window->Host().TimerActive(kMonitorTimerId));
    EXPECT_EQ(ReadBytes(sim().RecordPath()), DecodedExample());

    // The computer was kept awake through the transfer and let go before the verdict.
    ASSERT_EQ(heldWhile.size(), static_cast<std::size_t>(progress.size()));
    for (qsizetype i = 0; i < progress.size(); ++i) {
      const bool transferring = progress[i].startsWith(QStringLiteral("Transferring")) ||
                                progress[i] == QStringLiteral("100% Complete") ||
                                progress[i] == QStringLiteral("Checking...");
      if (transferring || progress[i] == QStringLiteral("Updated Successfully!")) {
        EXPECT_EQ(heldWhile[static_cast<std::size_t>(i)], transferring) << progress[i].toStdString();
      }
    }
    EXPECT_EQ(stayAwake.holds, 1);
    EXPECT_EQ(stayAwake.releases, 1);
    EXPECT_FALSE(stayAwake.held);
  }

  SimProcess& sim() { return *simProcess; }

  std::unique_ptr<SimProcess> simProcess;
  std::unique_ptr<LinuxBridges> bridges;
  std::string simNode;
  std::unique_ptr<PosixSerialDevice> device;
  PosixClock clock;
  std::unique_ptr<DesktopWindow> window;
  PaintedTexts painted{*this};
  BoxAnswerer boxes;
  QStringList progress;
  std::vector<bool> heldWhile;  // for each text of `progress`: the sleep hold at its paint
  RecordingInhibitor stayAwake;
  std::function<void(const QString&)> onProgress;
};

TEST_F(UpdateOnSimulator, ChosenFileGoesToTheChargerWhole) { UpdateThroughTheWindow(); }

// Each update through the window leaves its record, with the file's fingerprint, the
// version shown and how it ended: one installed, one declined at the question.
TEST_F(UpdateOnSimulator, EveryUpdateLeavesItsRecordInTheHistory) {
  const TempDir state;
  HistoryFile history(state / "history.jsonl", nullptr);
  window->KeepHistoryIn(history);
  UpdateThroughTheWindow();
  ClickAction();  // the file again
  boxes.cancelNext = true;
  ClickAction();
  ASSERT_EQ(boxes.texts.size(), 2);

  const std::vector<std::string> lines = ReadHistoryLines(history.Path());
  ASSERT_EQ(lines.size(), 2u);
  const RecordedFile example = RecordedFile::Of(LoadUpdateFile(KORVANE_EXAMPLE_TP));
  for (const char* outcome : {"succeeded", "declined"}) {
    const auto record = nlohmann::json::parse(lines[outcome[0] == 's' ? 0 : 1]);
    SCOPED_TRACE(record.dump());
    EXPECT_EQ(record["outcome"], outcome);
    EXPECT_EQ(record["program"], "korvane-charger-update");
    EXPECT_EQ(record["firmware_before"], "V 1.05-C");
    EXPECT_EQ(record["port"], simNode);  // the port as Linux names it: its node
    EXPECT_EQ(record["file"]["name"], "example.tp");
    EXPECT_EQ(record["file"]["size"], std::filesystem::file_size(KORVANE_EXAMPLE_TP));
    EXPECT_EQ(record["file"]["sha256"], example.sha256);
    EXPECT_EQ(example.sha256.size(), 64u);
  }
}

// `korvane-charger-update FILE.tp`, then Ctrl+U and Enter at the confirmation: the whole
// update without the pointer or the file dialog.
TEST_F(UpdateOnSimulator, FileFromTheCommandLineGoesToTheChargerWithTheKeys) {
  int dialogs = 0;
  window->Host().fileChoice = [&](const FileDialogSettings&) {
    ++dialogs;
    return std::optional<std::u16string>();
  };
  window->GiveFiles(ParseCommandLine({QStringLiteral("korvane-charger-update"),
                                      QString::fromUtf8(KORVANE_EXAMPLE_TP)}).files);
  ASSERT_TRUE(WaitForReadyCharger());
  ASSERT_EQ(window->Dialog().uiMode, UiMode::SendData);
  EXPECT_TRUE(window->Widget().Controls().Control(kSendLabel)->isVisible());

  boxes.answer = BoxAnswerer::Answer::Enter;
  window->Widget().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window->Widget()));
  WatchProgress();
  QTest::keyClick(&window->Widget(), Qt::Key_U, Qt::ControlModifier);
  StopWatchingProgress();

  EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Install Update?")});
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(window->Dialog().lastUpdateOutcome, UpdateOutcome::Succeeded);
  EXPECT_EQ(Label(kProgressText)->text(), QStringLiteral("Updated Successfully!"));
  EXPECT_EQ(ReadBytes(sim().RecordPath()), DecodedExample());
}

// A charger that answers the handshake's identify command with its whole version reply,
// one byte after another at the line speed, at either speed the charger may talk at.
class UpdateOnPacedLine : public UpdateOnSimulator,
                          public ::testing::WithParamInterface<std::vector<std::string>> {
 protected:
  std::vector<std::string> SimArgs() const override {
    std::vector<std::string> args = UpdateOnSimulator::SimArgs();
    args.insert(args.end(), {"--line-rate", "--identify-with-version"});
    args.insert(args.end(), GetParam().begin(), GetParam().end());
    return args;
  }
};

TEST_P(UpdateOnPacedLine, ChosenFileGoesToTheChargerWhole) { UpdateThroughTheWindow(); }

INSTANTIATE_TEST_SUITE_P(BothSpeeds, UpdateOnPacedLine,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"--speed", "1200"}),
                         [](const ::testing::TestParamInfo<std::vector<std::string>>& p) {
                           return p.param.empty() ? std::string("At19200") : std::string("At1200");
                         });

TEST_F(UpdateOnSimulator, CloseDuringTheTransferWaitsForTheUpdateToEnd) {
  ASSERT_TRUE(WaitForReadyCharger());
  ClickAction();
  ASSERT_EQ(window->Dialog().uiMode, UiMode::SendData);

  bool asked = false;
  bool stayedOpen = false;
  onProgress = [&](const QString& text) {
    if (asked || !text.startsWith(QStringLiteral("Transferring"))) return;
    asked = true;
    // The close button, then Escape and Enter, in the middle of the transfer.
    window->Widget().close();
    QTest::keyClick(&window->Widget(), Qt::Key_Escape);
    QTest::keyClick(&window->Widget(), Qt::Key_Return);
    stayedOpen = window->Widget().isVisible();
  };
  WatchProgress();
  ClickAction();
  StopWatchingProgress();

  EXPECT_TRUE(asked);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(Label(kProgressText)->text(), QStringLiteral("Updated Successfully!"));
  EXPECT_EQ(ReadBytes(sim().RecordPath()), DecodedExample());
  // Once the click's handling has returned, the held-back close goes through.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->Widget().isVisible(); }, 2000));
}

}  // namespace
}  // namespace korvane::testing
