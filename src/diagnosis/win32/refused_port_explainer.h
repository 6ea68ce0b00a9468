// The window's word for the user when its port does not open although the bridge is
// there: no working driver, no port recorded, or the port held by another program. The
// cause and its fix, as doctor words them, in a box once per cause; a cause is told
// again only after the port has opened in between.
#pragma once

#include <set>
#include <string>

#include "diagnosis/win32/windows_checks.h"
#include "link/message_sink.h"

namespace korvane {

class RefusedPortExplainer {
 public:
  explicit RefusedPortExplainer(WindowsMachine machine) : machine_(machine) {}

  // Where the words go (the window's host, once it exists); none: nothing is said.
  void SetMessages(MessageSink* messages) { messages_ = messages; }

  void Opened() { shown_.clear(); }
  void Refused(PortOpening how);

 private:
  WindowsMachine machine_;
  MessageSink* messages_ = nullptr;
  std::set<std::string> shown_;  // the causes told since the port last opened
};

}  // namespace korvane
