// Finds the COM port number of the charger's USB-to-UART bridge: the bridge is the first
// present USB device whose instance id carries the bridge's serial text, and its port
// name is recorded in the registry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/device_inventory.h"
#include "link/message_sink.h"

namespace korvane {

inline constexpr std::u16string_view kBridgeSerialText = u"SILICON_LABORATORIES-0001";
// The instance id the bridge usually has; a port the user names, and the simulator,
// take it.
inline constexpr std::u16string_view kBridgeInstanceId =
    u"USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001";
inline constexpr std::u16string_view kDeviceListFailedText = u"获取系统设备列表失败";
inline constexpr std::u16string_view kInstanceIdFailedText = u"获取设备识别字符串失败";
inline constexpr std::int32_t kNoPort = -1;

// An instance id as discovery compares it: upper-cased.
std::u16string BridgeIdForm(std::u16string_view instanceId);
// A USB device whose (upper-cased) id carries the bridge's serial text after its start.
bool IsBridgeInstanceId(std::u16string_view upperCasedId);

// "COM3" gives 3, "COM12" gives 12; a name without a digit at its fourth character gives 0.
std::int32_t PortNumberFromName(std::u16string_view name);

// A bridge found present, with the port and the place the device records for itself.
struct PresentBridge {
  std::u16string instanceId;    // upper-cased
  std::int32_t port = kNoPort;  // kNoPort when none is recorded
  std::u16string location{};    // where it is plugged in; empty when not known
};

class PortDiscovery {
 public:
  PortDiscovery(DeviceInventory& inventory, MessageSink& messages)
      : inventory_(inventory), messages_(messages) {}

  // The bridge's instance id, upper-cased; empty when none is present.
  std::u16string FindBridgeInstanceId();
  // Windows NT family: Enum\USB\<id>\Device Parameters\PortName of the first bridge.
  std::int32_t FindPortNumber();
  // The same for the bridge with this instance id; kNoPort when none is recorded.
  std::int32_t BridgePortNumber(std::u16string_view instanceId);
  // Windows 9x family: Enum\SLABCR\guid\NNNN, CRLowerDeviceID and Portname.
  std::int32_t FindPortNumberLegacy();
  // The same for the bridge with this instance id.
  std::int32_t BridgePortNumberLegacy(std::u16string_view instanceId);
  // Every present bridge in the device list's order, for the commands that update them
  // all. Bridges may share one instance id, so nothing here is looked up by an id that
  // two bridges share: on the NT family each bridge's port is the one its device records
  // (or, where the device keeps no record, the one recorded under its id when no other
  // bridge has that id); on the 9x family,
  // whose driver keys are found by id only, bridges sharing an id take the matching keys'
  // ports in turn (the last keys, so a lone bridge gets the one the single rule reads).
  std::vector<PresentBridge> ListBridges(PortRecords records = PortRecords::NtFamily);

 private:
  // Calls onBridge(list, index, upper-cased id) for each present bridge in the list's
  // order until it returns false; the list is released after the walk.
  template <typename OnBridge>
  void WalkBridges(OnBridge onBridge);
  // The ports of every 9x driver key whose lower id is `id`, in key order.
  std::vector<std::int32_t> LegacyPortNumbers(std::u16string_view id);
  template <typename IdSource>
  std::int32_t RecordedPortNumber(IdSource bridgeId);

  DeviceInventory& inventory_;
  MessageSink& messages_;
};

}  // namespace korvane
