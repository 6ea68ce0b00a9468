/*
 * Asks the page anew on each scan whether it has a port, and answers with one bridge or an empty
 * scan.
 */
#include "link/web/granted_port_bridges.h"

#include <emscripten.h>

#include "link/bridge_discovery.h"

namespace korvane {
namespace {

EM_JS(int, PortGranted, (), { return Module.korvaneSerial.hasPort() ? 1 : 0; });

}  // namespace

BridgeScan GrantedPortBridges::Present() {
  if (PortGranted() == 0) return {};
  return {{NamedBridge(BridgePort{kNoPort, kGrantedPortNode, false})}, BridgeScanProblem::None};
}

}  // namespace korvane
