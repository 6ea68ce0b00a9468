#include "diagnosis/win32/explained_com_port.h"

#include <windows.h>

#include "diagnosis/win32/com_port_probe.h"

namespace korvane {

PortHandle ExplainedComPort::Open(const BridgePort& bridgePort) {
  const PortHandle port = port_.Open(bridgePort);
  if (port != kInvalidPort) {
    // A cause that comes back after the port has worked is told again.
    explainer_.Opened();
    return port;
  }
  // Read before anything else can change it: the port's open is the last call made.
  explainer_.Refused(OpeningFromError(::GetLastError()));
  return port;
}

}  // namespace korvane
