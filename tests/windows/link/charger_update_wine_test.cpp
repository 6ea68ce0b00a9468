// A whole firmware update from the window object over the Win32 link, under Wine, to the
// charger simulator on a pty mapped to a COM port (charger_sim_driver.py sets this up).
// The window itself is the recording fake: what is under test is the link at the
// protocol's real pace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "line_peer.h"
#include "link/win32/win32_clock.h"
#include "link/win32/win32_inventory.h"
#include "link/win32/win32_serial_device.h"
#include "core/update_texts.h"
#include "registry_tree.h"
#include "support/recording_host.h"
#include "presenter/korvane_charger_dlg.h"

namespace korvane::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A Linux path handed over by the driver, as Wine's Z: drive shows it.
std::filesystem::path FromLinux(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr) return {};
  std::wstring path = L"Z:";
  for (const char* p = value; *p != 0; ++p) path.push_back(*p == '/' ? L'\\' : wchar_t(*p));
  return path;
}

// An update file of blocks of the given sizes (length field included), and its image.
struct UpdateFile {
  std::string text;
  Bytes image;
};

UpdateFile MakeUpdateFile(std::initializer_list<int> blockSizes) {
  static const char kHex[] = "0123456789ABCDEF";
  UpdateFile file;
  int value = 0x21;
  for (int size : blockSizes) {
    const int payload = size - 2;
    Bytes block = {static_cast<std::uint8_t>(payload >> 8), static_cast<std::uint8_t>(payload)};
    for (int i = 0; i < payload; ++i) block.push_back(static_cast<std::uint8_t>(value++ * 37));
    for (std::uint8_t b : block) {
      file.text += kHex[b >> 4];
      file.text += kHex[b & 15];
    }
    file.image.insert(file.image.end(), block.begin(), block.end());
  }
  file.text += "\r\n";
  return file;
}

class ChargerUpdateOnWine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(testing::PortName().empty())
        << "start this runner through charger_sim_driver.py";
    ASSERT_FALSE(scratch.empty());
    ASSERT_FALSE(record.empty());
    ASSERT_TRUE(bridge.SetPortName(testing::PortName()));
    dlg.OnInitDialog();
  }

  // Timer ticks, as the window's timer would give them, until the version is shown.
  bool TickUntilVersionShown() {
    for (int tick = 0; tick < 20; ++tick) {
      dlg.OnTimer(1);
      if (!host.texts[kVersionText].empty() && dlg.monitor.versionPending == 0 &&
          dlg.monitor.chargerState == ChargerState::Ready) {
        return true;
      }
      clock.Sleep(100);
    }
    return false;
  }

  std::filesystem::path scratch = FromLinux("KORVANE_TEST_SCRATCH");
  std::filesystem::path record = FromLinux("KORVANE_TEST_RECORD");
  testing::PresentDevice bridge{testing::kBridgeId};
  testing::RecordingHost host;
  Win32SerialDevice device;
  Win32Clock clock;
  Win32Inventory inventory;
  CKorvaneChargerDlg dlg{host, device, clock, inventory};
};

TEST_F(ChargerUpdateOnWine, TheChargerReceivesTheWholeImage) {
  ASSERT_TRUE(TickUntilVersionShown());
  EXPECT_EQ(dlg.monitor.usbState, UsbState::Up);
  EXPECT_EQ(host.texts[kVersionText].substr(0, 2), u"V ");

  // Blocks of several sizes, one with a length that needs both of its bytes.
  const UpdateFile file = MakeUpdateFile({3, 64, 255, 2 + 300, 17});
  const std::filesystem::path path = scratch / "update.tp";
  std::ofstream(path, std::ios::binary) << file.text;

  host.boxAnswers = {kIdOk};  // "Install Update?"
  EXPECT_EQ(dlg.RunFirmwareUpdate(path.u16string()), UpdateOutcome::Succeeded);
  ASSERT_FALSE(host.boxes.empty());
  EXPECT_EQ(host.boxes.front().text, kInstallUpdate);
  EXPECT_EQ(host.texts[kProgressText], kUpdatedSuccessfully);
  EXPECT_EQ(host.boxes.size(), 1u) << "an error was shown";

  std::ifstream recorded(record, std::ios::binary);
  ASSERT_TRUE(recorded.is_open());
  const Bytes received{std::istreambuf_iterator<char>(recorded), std::istreambuf_iterator<char>()};
  EXPECT_EQ(received, file.image);
}

// Run with the simulator pulling the bridge when the second block arrives.
TEST_F(ChargerUpdateOnWine, PulledBridgeEndsTheUpdate) {
  ASSERT_TRUE(TickUntilVersionShown());
  const UpdateFile file = MakeUpdateFile({40, 40, 40});
  const std::filesystem::path path = scratch / "update.tp";
  std::ofstream(path, std::ios::binary) << file.text;

  host.boxAnswers = {kIdOk};
  EXPECT_EQ(dlg.RunFirmwareUpdate(path.u16string()), UpdateOutcome::Failed);
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(host.boxes[1].text.substr(0, 14), u"Update Error: ");
  EXPECT_NE(host.texts[kProgressText], kUpdatedSuccessfully);

  // The port is gone with the bridge: the link lets go of it and cannot open it again.
  for (int tick = 0; tick < 4; ++tick) dlg.OnTimer(1);
  EXPECT_EQ(dlg.uart.portOpen, 0);
}

}  // namespace
}  // namespace korvane::testing
