// The firmware list from end to end: the catalogue served on 127.0.0.1, the window on the
// simulator's pseudo-terminal with the real Linux link, the firmware taken from the list
// and installed. The charger receives the catalogue's bytes and the history records the
// file by the catalogue's digest, version and source.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "history/history_file.h"
#include "link/posix/linux_bridges.h"
#include "link/posix/posix_clock.h"
#include "link/posix/posix_serial_device.h"
#include "box_answerer.h"
#include "served_firmware.h"
#include "shells/qt/desktop_window.h"
#include "shells/qt/firmware_list_dialog.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

namespace korvane::testing {
namespace {

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FirmwareListOnSimulator, TheFirmwareTakenFromTheListIsTheOneInstalledAndRecorded) {
  ASSERT_TRUE(CatalogServer().Ready()) << "the catalogue server did not start";
  const std::string example = ReadText(KORVANE_EXAMPLE_TP);
  const std::string address = PublishFirmware(
      "simulator", {{"1.06-C", example, "2026-12-15", {"Charges cold cells gently.", "低温电池慢充。"}},
                    {"1.05-C", UpdateFileText('5'), "2026-06-02", {}}});
  const Catalog listed = *ReadCatalog(AsBytes(CatalogServer().Get("simulator/CATALOG.json"))).catalog;

  SimProcess sim({"--quiet", "--record", "@record"});
  ASSERT_TRUE(sim.ReadLine().has_value()) << sim.Log();  // the pty: the bridge is present
  const std::filesystem::path emptySys = sim.DevicesDir().parent_path() / "sys";
  std::filesystem::create_directories(emptySys);
  LinuxBridges bridges(LinuxBridgeRoots{emptySys, "/dev", sim.DevicesDir()});
  PosixSerialDevice device;
  PosixClock clock;
  const TempDir state;
  HistoryFile history(state / "history.jsonl", nullptr);
  DesktopWindow window(device, clock, bridges);
  window.KeepHistoryIn(history);
  window.Host().SetCatalogSource(ChooseListSource(address));
  window.Host().fileChoice = [](const FileDialogSettings&) { return std::optional<std::u16string>(); };
  window.Start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.Widget()));

  // "Install Update?" is confirmed; any other box is kept for the test to report.
  BoxAnswerer boxes;
  boxes.Start();

  QLabel* version = window.Widget().Controls().Label(kVersionText);
  ASSERT_TRUE(QTest::qWaitFor([&] { return version->text() == QStringLiteral("V 1.05-C"); }, 20000));

  std::vector<QString> marks;
  auto* poll = new QTimer(&window.Widget());
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [&, poll] {
    auto* dialog = dynamic_cast<FirmwareListDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    poll->stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->Rows()->isEnabled(); }, 20000));
    for (int i = 0; i < dialog->Rows()->topLevelItemCount(); ++i) marks.push_back(dialog->Rows()->topLevelItem(i)->text(2));
    dialog->UseButton()->click();  // the newest, selected
  });
  poll->start();
  window.Widget().ChooseFirmwareItem();
  EXPECT_EQ(marks, (std::vector<QString>{QString(), QStringLiteral("on the charger")}));
  ASSERT_EQ(window.Dialog().uiMode, UiMode::SendData);

  // The action area: SEND FIRMWARE DATA; the whole update runs inside the click.
  QTest::mouseClick(&window.Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(440, 262));
  boxes.Stop();
  EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Install Update?")});
  EXPECT_EQ(window.Widget().Controls().Label(kProgressText)->text(), QStringLiteral("Updated Successfully!"));

  const UpdateFile sent = UpdateFileFromBytes("example.tp", Bytes(example.begin(), example.end()));
  const std::string record = ReadText(sim.RecordPath());
  EXPECT_EQ(Bytes(record.begin(), record.end()),
            Bytes(sent.image->data.begin(), sent.image->data.begin() + sent.image->length));

  const std::vector<std::string> lines = ReadHistoryLines(history.Path());
  ASSERT_EQ(lines.size(), 1u);
  const auto stored = nlohmann::json::parse(lines.front());
  EXPECT_EQ(stored["outcome"], "succeeded");
  EXPECT_EQ(stored["firmware_before"], "V 1.05-C");
  EXPECT_EQ(stored["file"]["name"], "kv-1.06-C.tp");
  EXPECT_EQ(stored["file"]["sha256"], listed.Find(FirmwareVersion{1, 6, 2})->sha256);
  EXPECT_EQ(stored["file"]["version"], "1.06-C");
  EXPECT_EQ(stored["file"]["from"], address);
}

}  // namespace
}  // namespace korvane::testing
