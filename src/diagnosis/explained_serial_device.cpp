#include "diagnosis/explained_serial_device.h"

#include "link/posix/com_port_path.h"
#include "diagnosis/port_findings.h"
#include "util/utf.h"

namespace korvane {
namespace {

// Finding a holder walks every process's descriptors, too much for every tick: the cause
// is looked for on the first refusal in a row and then on every this many (about ten
// seconds of ticks), which is soon enough to notice that it has changed.
constexpr std::uint32_t kLookAgainEvery = 20;

}  // namespace

PortHandle ExplainedSerialDevice::Open(const std::u16string& path) {
  const PortHandle port = port_.Open(path);
  if (port != kInvalidPort) {
    // A cause that comes back after the port has worked is told again.
    shown_.clear();
    refusals_ = 0;
    return port;
  }
  if (messages_ != nullptr && refusals_++ % kLookAgainEvery == 0) Explain(path);
  return port;
}

void ExplainedSerialDevice::Explain(const std::u16string& path) {
  const auto number = ComPortNumber(path);
  if (!number) return;  // no bridge present: nothing to explain
  const auto node = nodes_.DevicePathFor(*number);
  if (!node) return;
  const auto finding = ExplainPortRefusal(view_, node->path);
  if (!finding || !shown_.insert(finding->text).second) return;
  messages_->ShowMessage(FromUtf8(finding->text + "\n\n" + finding->fix));
}

}  // namespace korvane
