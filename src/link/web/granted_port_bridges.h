// The bridges as the page sees them. A browser shows no USB serial text and no device
// list: the user grants one port in the browser's picker (filtered to the bridge's USB
// ids), and while it is granted and plugged in that port is the one bridge present, with
// the bridge's usual instance id, as a port named with --port is on the command line.
#pragma once

#include "link/bridges.h"

namespace korvane {

// The node the granted port goes by: the page has one port and no device path.
inline constexpr const char* kGrantedPortNode = "web-serial";

class GrantedPortBridges final : public Bridges {
 public:
  BridgeScan Present() override;
};

}  // namespace korvane
