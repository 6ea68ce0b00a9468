// The simulated-device entry parser, fed arbitrary text, and the same text read back
// from an entry file by ReadTrustedEntries and listed by LinuxInventory for port
// discovery.
//
// Properties: an accepted entry has both values, each a clean single line (no line end,
// no NUL, no blank at either end) taken from the text; what RegisterDeviceEntry would
// write for it parses back to the same entry; the directory reader takes an entry file
// only as the parser reads it and only when its path is a character device; discovery
// over the listed entry gives no port or one whose node is the entry's path, and
// releases every device list and key it obtained.
//
// Input: flags (1 byte), then the entry's text.
//   flags with low nibble 1: also write the text as <dir>/fuzz.device and read the
//   directory (a file system round trip costs some ten parses, so one input in sixteen)
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "link/message_sink.h"
#include "link/bridge_discovery.h"
#include "link/posix/device_entries.h"
#include "link/posix/linux_bridges.h"
#include "support/temp_dir.h"

namespace korvane::testing {
namespace {

bool CleanLine(std::string_view value) {
  if (value.empty()) return false;
  if (value.find('\n') != std::string_view::npos || value.find('\0') != std::string_view::npos) return false;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  if (blank(value.front()) || blank(value.back()) || value.back() == '\r') return false;
  return true;
}

void CheckEntry(std::string_view text, const DeviceEntry& entry) {
  FUZZ_CHECK(CleanLine(entry.instanceId));
  FUZZ_CHECK(CleanLine(entry.path));
  FUZZ_CHECK(text.find(entry.instanceId) != std::string_view::npos);
  FUZZ_CHECK(text.find(entry.path) != std::string_view::npos);

  // The file the simulator writes for this entry reads back as the same entry.
  const std::string written = "instance-id=" + entry.instanceId + "\npath=" + entry.path + "\n";
  const auto again = ParseDeviceEntry(written);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->instanceId == entry.instanceId);
  FUZZ_CHECK(again->path == entry.path);
}

class NoMessages final : public MessageSink {
 public:
  void ShowMessage(std::u16string_view) override { ++shown; }
  int shown = 0;
};

// The entry as the Linux bridges list it, and what discovery makes of it.
void CheckDiscovery(const TempDir& directory, const std::optional<DeviceEntry>& listed) {
  LinuxBridges bridges(LinuxBridgeRoots{directory / "empty", directory / "empty", directory.path()});
  NoMessages messages;
  const std::optional<Bridge> found = BridgeDiscovery(bridges, messages).FindChargerBridge();
  if (std::getenv("KORVANE_FUZZ_TRACE") != nullptr) {
    std::fprintf(stderr, "  discovery: %s\n", found ? found->port.node.c_str() : "none");
  }
  FUZZ_CHECK(messages.shown == 0);
  if (!found) return;
  FUZZ_CHECK(listed.has_value());
  FUZZ_CHECK(found->port.node == listed->path && found->port.mustBeOwnedByUser);
  FUZZ_CHECK(found->port.comNumber == kNoPort);
}

void CheckDirectoryRead(std::string_view text, const std::optional<DeviceEntry>& parsed) {
  static TempDir directory("korvane-fuzz-entries");  // no sysfs, no /dev inside
  const auto file = directory.path() / "fuzz.device";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  const auto entries = ReadTrustedEntries(directory.path());
  FUZZ_CHECK(entries.size() <= 1);
  CheckDiscovery(directory, entries.empty() ? std::nullopt : std::optional<DeviceEntry>(entries[0]));
  if (entries.empty()) return;
  // Taken: the text parsed, it was small enough to be read whole, and it names a
  // character device.
  FUZZ_CHECK(parsed.has_value());
  FUZZ_CHECK(entries[0].instanceId == parsed->instanceId);
  FUZZ_CHECK(entries[0].path == parsed->path);
  struct stat st {};
  FUZZ_CHECK(::stat(entries[0].path.c_str(), &st) == 0 && S_ISCHR(st.st_mode));
}

}  // namespace
}  // namespace korvane::testing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  using namespace korvane::testing;
  FuzzInput input(data, size);
  const std::uint8_t flags = input.Byte();
  const auto rest = input.Rest();
  const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());

  const std::optional<DeviceEntry> parsed = ParseDeviceEntry(text);
  if (parsed) CheckEntry(text, *parsed);
  if ((flags & 0x0F) == 0x01) CheckDirectoryRead(text, parsed);
  return 0;
}
