#include "diagnosis/explained_serial_device.h"

#include <filesystem>
#include <system_error>

#include "diagnosis/port_findings.h"
#include "util/utf.h"

namespace korvane {
namespace {

// Finding a holder walks every process's descriptors, too much for every tick: the cause
// is looked for on the first refusal of a present bridge and then on every this many
// (about ten seconds of ticks), which is soon enough to notice that it has changed.
constexpr std::uint32_t kLookAgainEvery = 20;

}  // namespace

PortHandle ExplainedSerialDevice::Open(const BridgePort& bridgePort) {
  const PortHandle port = port_.Open(bridgePort);
  if (port != kInvalidPort) {
    // A cause that comes back after the port has worked is told again.
    shown_.clear();
    refusals_ = 0;
    return port;
  }
  if (messages_ == nullptr) return port;
  const auto node = PresentNode(bridgePort);
  if (!node) {
    // Nothing to explain without a bridge; the count starts again, so that a bridge
    // plugged in later is explained at its first refusal.
    refusals_ = 0;
    return port;
  }
  if (refusals_++ % kLookAgainEvery == 0) Explain(*node);
  return port;
}

std::optional<std::string> ExplainedSerialDevice::PresentNode(const BridgePort& bridgePort) {
  if (bridgePort.node.empty()) return std::nullopt;
  // A node that has gone is an unplugged bridge, which the window shows with its lamps.
  std::error_code ec;
  if (!std::filesystem::exists(view_.Under(bridgePort.node), ec)) return std::nullopt;
  return bridgePort.node;
}

void ExplainedSerialDevice::Explain(const std::string& node) {
  const auto finding = ExplainPortRefusal(view_, node);
  if (!finding || !shown_.insert(finding->text).second) return;
  messages_->ShowMessage(FromUtf8(finding->text + "\n\n" + finding->fix));
}

}  // namespace korvane
