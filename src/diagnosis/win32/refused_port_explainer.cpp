#include "diagnosis/win32/refused_port_explainer.h"

#include "util/utf.h"

namespace korvane {

// Looked at on every refusal: the device list and the registry are what discovery reads
// at every tick anyway, so the cause is told on the first refusal after the bridge
// appears (or its driver changes).
void RefusedPortExplainer::Refused(PortOpening how) {
  if (messages_ == nullptr) return;
  const auto finding = ExplainRefusedPort(machine_, how);
  if (!finding || !shown_.insert(finding->text).second) return;
  messages_->ShowMessage(FromUtf8(finding->text + "\n\n" + finding->fix));
}

}  // namespace korvane
