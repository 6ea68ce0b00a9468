/*
 * Picks charger bridges out of a fresh platform scan by upper-casing each instance id and testing
 * its text. One search stops at the first match, the other collects every match, and they differ
 * in when a scan problem is shown.
 */
#include "link/bridge_discovery.h"

namespace korvane {
namespace {

// Changes ASCII letters only, so the result does not depend on the locale.
char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

std::u16string_view ProblemText(BridgeScanProblem problem) {
  switch (problem) {
    case BridgeScanProblem::DeviceListUnavailable:
      return kDeviceListFailedText;
    case BridgeScanProblem::InstanceIdUnreadable:
      return kInstanceIdFailedText;
    case BridgeScanProblem::None:
      break;
  }
  return {};
}

}  // namespace

std::string BridgePort::Name() const {
  if (comNumber != kNoPort) return "COM" + std::to_string(comNumber);
  return node;
}

std::u16string BridgeIdForm(std::u16string_view instanceId) {
  std::u16string id(instanceId);
  for (char16_t& c : id) c = UpperAscii(c);
  return id;
}

bool IsBridgeInstanceId(std::u16string_view upperCasedId) {
  // substr shortens rather than throws on an id under three characters, which then fails the
  // comparison. The comparison is case-sensitive, so ids must have passed through BridgeIdForm.
  if (upperCasedId.substr(0, 3) != u"USB") return false;
  const auto at = upperCasedId.find(kBridgeSerialText);
  return at != std::u16string_view::npos && at > 0;
}

Bridge NamedBridge(BridgePort port) { return {std::u16string(kBridgeInstanceId), {}, std::move(port)}; }

std::optional<Bridge> BridgeDiscovery::FindChargerBridge() {
  BridgeScan scan = bridges_.Present();
  for (Bridge& bridge : scan.bridges) {
    bridge.instanceId = BridgeIdForm(bridge.instanceId);
    // The first bridge wins; whatever the scan met after it is never looked at.
    if (IsBridgeInstanceId(bridge.instanceId)) return std::move(bridge);
  }
  // Reached only without a match: a problem met after a bridge was found stays silent.
  if (scan.problem != BridgeScanProblem::None) messages_.ShowMessage(ProblemText(scan.problem));
  return std::nullopt;
}

std::vector<Bridge> BridgeDiscovery::ChargerBridges() {
  BridgeScan scan = bridges_.Present();
  std::vector<Bridge> found;
  for (Bridge& bridge : scan.bridges) {
    bridge.instanceId = BridgeIdForm(bridge.instanceId);
    if (IsBridgeInstanceId(bridge.instanceId)) found.push_back(std::move(bridge));
  }
  // Unlike the single search, this tells of the problem even when bridges were found, because the
  // list may be incomplete.
  if (scan.problem != BridgeScanProblem::None) messages_.ShowMessage(ProblemText(scan.problem));
  return found;
}

}  // namespace korvane
