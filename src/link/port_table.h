// How the serial backend turns a COM number into a device node: the inventory that
// handed out the number in its last scan answers.
#pragma once

#include <optional>
#include <string>

namespace korvane {

struct PortNode {
  std::string path;
  // A simulated bridge: its node must still be a character device of the current user
  // when it is opened, not only when the entry was read.
  bool mustBeOwnedByUser = false;
};

class PortTable {
 public:
  virtual ~PortTable() = default;
  // The node behind COM<number>; nullopt when the number names nothing.
  virtual std::optional<PortNode> DevicePathFor(int number) = 0;
};

}  // namespace korvane
