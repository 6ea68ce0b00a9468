// The Linux port that explains a refusal: the cause and its fix in one message per cause,
// however many ticks the refusal lasts; told again once the port has worked in between;
// nothing said for a bridge that has gone or for no bridge at all; a bridge plugged in
// while the window runs explained at its first refusal.
#include "diagnosis/explained_serial_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "link/bridges.h"
#include "support/temp_dir.h"
#include "util/utf.h"

namespace korvane::testing {
namespace {

constexpr PortHandle kOpened = 7;

// A port that opens only when the test says so; it stands for the real one, whose
// refusal is what the explanation is about.
class ScriptedPort final : public SerialDevice {
 public:
  bool opens = false;
  PortHandle Open(const BridgePort&) override { return opens ? kOpened : kInvalidPort; }
  bool GetSettings(PortHandle, LineSettings&) override { return true; }
  bool SetSettings(PortHandle, const LineSettings&) override { return true; }
  void Purge(PortHandle, std::uint32_t) override {}
  Transfer Read(PortHandle, std::uint8_t*, std::uint32_t, std::uint32_t) override { return {}; }
  Transfer Write(PortHandle, const std::uint8_t*, std::uint32_t, WriteStyle) override { return {}; }
  void Close(PortHandle) override {}
  bool IsLegacyFamily() override { return false; }
};

class Messages final : public MessageSink {
 public:
  std::vector<std::string> shown;
  void ShowMessage(std::u16string_view text) override { shown.push_back(ToUtf8(text)); }
};

// The bridge's port as discovery hands it over.
BridgePort At(const std::string& node) { return {kNoPort, node, false}; }
const BridgePort kUsb0 = At("/dev/ttyUSB0");

int Refusals(ExplainedSerialDevice& device, int ticks, const BridgePort& port = kUsb0) {
  int refused = 0;
  for (int i = 0; i < ticks; ++i) refused += device.Open(port) == kInvalidPort ? 1 : 0;
  return refused;
}

// The holder is this test itself, found through the real /proc: a file it keeps open
// stands for the bridge's node.
TEST(ExplainedSerialDevice, NamesTheHolderOncePerCause) {
  TempDir tmp;
  const std::string node = (tmp / "ttyUSB0").string();
  std::ofstream(node) << "";
  ::chmod(node.c_str(), 0600);
  ScriptedPort port;
  Messages messages;
  ExplainedSerialDevice device(port);
  device.SetMessages(&messages);

  const int held = ::open(node.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  EXPECT_EQ(Refusals(device, 45, At(node)), 45);  // long enough to look again twice
  ASSERT_EQ(messages.shown.size(), 1u);
  const std::string pid = std::to_string(::getpid());
  EXPECT_EQ(messages.shown[0].rfind(node + " is held by another program: pid " + pid + " (", 0), 0u)
      << messages.shown[0];
  // The fix names what to do, never a command that ends processes.
  EXPECT_NE(messages.shown[0].find("\n\nClose that program, then try again"), std::string::npos)
      << messages.shown[0];
  EXPECT_EQ(messages.shown[0].find("kill"), std::string::npos) << messages.shown[0];

  // The port works for a while, then the same cause comes back: told again.
  port.opens = true;
  EXPECT_EQ(device.Open(At(node)), kOpened);
  port.opens = false;
  EXPECT_EQ(Refusals(device, 3, At(node)), 3);
  EXPECT_EQ(messages.shown.size(), 2u);

  // The holder lets go, yet the port still refuses: nothing this computer shows explains it.
  ::close(held);
  port.opens = true;
  device.Open(At(node));
  port.opens = false;
  EXPECT_EQ(Refusals(device, 3, At(node)), 3);
  EXPECT_EQ(messages.shown.size(), 2u);
}

// Someone who is neither the owner nor in the group of this test's files.
UserIdentity Stranger() {
  UserIdentity stranger;
  stranger.uid = ::geteuid() + 1000;
  stranger.gid = ::getegid() + 1000;
  stranger.name = "alice";
  return stranger;
}

// The bridge's node in a fixture machine, which the stranger may not open.
void MakeNode(const std::filesystem::path& node) {
  std::ofstream(node) << "";
  ::chmod(node.c_str(), 0660);
}

TEST(ExplainedSerialDevice, NamesARefusedPermissionWithItsFix) {
  TempDir machine;
  std::filesystem::create_directories(machine / "dev");
  MakeNode(machine / "dev/ttyUSB0");
  ScriptedPort port;
  Messages messages;
  ExplainedSerialDevice device(port, MachineView{machine.path(), Stranger()});
  device.SetMessages(&messages);

  EXPECT_EQ(Refusals(device, 5), 5);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].rfind("you (alice) cannot open /dev/ttyUSB0: it belongs to ", 0), 0u)
      << messages.shown[0];
  EXPECT_NE(messages.shown[0].find("\n\nInstall the project's udev rule"), std::string::npos)
      << messages.shown[0];
}

TEST(ExplainedSerialDevice, SaysNothingWhenTheBridgeHasGoneOrWasNeverThere) {
  TempDir tmp;
  ScriptedPort port;
  Messages messages;
  ExplainedSerialDevice device(port);
  device.SetMessages(&messages);
  EXPECT_EQ(Refusals(device, 3, At((tmp / "gone").string())), 3);  // pulled: its node is no more
  EXPECT_EQ(Refusals(device, 3, BridgePort{}), 3);  // a bridge with no port recorded
  EXPECT_TRUE(messages.shown.empty());
}

// How the window's ticks go before the charger is plugged in: discovery finds no bridge,
// or its port's node is not there yet.
struct BeforeTheBridge {
  const char* name;
  BridgePort port;
};

void PrintTo(const BeforeTheBridge& row, std::ostream* os) { *os << row.name; }

class ExplainedAfterPlugging : public ::testing::TestWithParam<BeforeTheBridge> {};

TEST_P(ExplainedAfterPlugging, TheFirstRefusalOfTheBridgeIsExplained) {
  TempDir machine;
  std::filesystem::create_directories(machine / "dev");
  const std::filesystem::path node = machine / "dev/ttyUSB0";
  ScriptedPort port;
  Messages messages;
  ExplainedSerialDevice device(port, MachineView{machine.path(), Stranger()});
  device.SetMessages(&messages);

  // A few seconds of ticks with no bridge: nothing to say, and no count of them either.
  EXPECT_EQ(Refusals(device, 7, GetParam().port), 7);
  EXPECT_TRUE(messages.shown.empty());

  MakeNode(node);
  EXPECT_EQ(Refusals(device, 1), 1);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].rfind("you (alice) cannot open /dev/ttyUSB0: it belongs to ", 0), 0u)
      << messages.shown[0];

  // Pulled and plugged in again with the same cause, and no open in between: still once.
  std::filesystem::remove(node);
  EXPECT_EQ(Refusals(device, 3), 3);
  MakeNode(node);
  EXPECT_EQ(Refusals(device, 25), 25);
  EXPECT_EQ(messages.shown.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, ExplainedAfterPlugging,
    ::testing::Values(BeforeTheBridge{"NoPortRecorded", BridgePort{}},
                      BeforeTheBridge{"NodeNotYetThere", At("/dev/ttyUSB0")}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace korvane::testing
