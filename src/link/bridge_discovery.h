// Finds the charger's bridge among the present ones: a USB device whose instance id
// carries the bridge's serial text. Every charger's bridge carries the same text, so
// several may share one id: the single charger is the first in the platform's order,
// and whatever lists many chargers keeps each bridge's own port.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/bridges.h"
#include "link/message_sink.h"

namespace korvane {

inline constexpr std::u16string_view kBridgeSerialText = u"SILICON_LABORATORIES-0001";
// The instance id the bridge usually has; a port the user names, and the simulator,
// take it.
inline constexpr std::u16string_view kBridgeInstanceId =
    u"USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001";
inline constexpr std::u16string_view kDeviceListFailedText = u"获取系统设备列表失败";
inline constexpr std::u16string_view kInstanceIdFailedText = u"获取设备识别字符串失败";

// An instance id as discovery compares it: upper-cased.
std::u16string BridgeIdForm(std::u16string_view instanceId);
// A USB device whose (upper-cased) id carries the bridge's serial text after its start.
bool IsBridgeInstanceId(std::u16string_view upperCasedId);
// A bridge with the usual id at a port the user named.
Bridge NamedBridge(BridgePort port);

class BridgeDiscovery {
 public:
  // `messages` hears discovery's own two boxes: the device list or an id could not be read.
  BridgeDiscovery(Bridges& bridges, MessageSink& messages) : bridges_(bridges), messages_(messages) {}

  // The charger's bridge: the first present one whose id names it, its id upper-cased.
  // A scan that ended early with no bridge before its problem says why.
  std::optional<Bridge> FindChargerBridge();
  // Every charger's bridge present, in the platform's order, ids upper-cased; the scan's
  // problem, if any, is said.
  std::vector<Bridge> ChargerBridges();

 private:
  Bridges& bridges_;
  MessageSink& messages_;
};

}  // namespace korvane
