// One bridge at a port the user named (korvane-update --port COM5 on Windows), and the
// link of each charger when the updater drives many: discovery runs through it
// unchanged, on both families of Windows.
#include <gtest/gtest.h>

#include <cstdint>

#include "link/named_port_inventory.h"
#include "link/port_discovery.h"
#include "util/utf.h"

namespace korvane::testing {
namespace {

class NoMessages final : public MessageSink {
 public:
  void ShowMessage(std::u16string_view text) override { ADD_FAILURE() << ToUtf8(text); }
};

TEST(NamedPortInventoryTest, DiscoveryFindsTheNamedPortOnBothFamilies) {
  for (const std::int32_t port : {1, 5, 12, 255}) {
    NamedPortInventory inventory(port);
    NoMessages messages;
    PortDiscovery discovery(inventory, messages);
    EXPECT_EQ(discovery.FindBridgeInstanceId(), kBridgeInstanceId) << port;
    EXPECT_EQ(discovery.FindPortNumber(), port) << port;
    EXPECT_EQ(discovery.FindPortNumberLegacy(), port) << port;
    EXPECT_EQ(discovery.ListBridges(PortRecords::LegacyFamily).size(), 1u) << port;
  }
}

}  // namespace
}  // namespace korvane::testing
