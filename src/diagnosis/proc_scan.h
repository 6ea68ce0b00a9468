// What /proc tells about other processes: which ones run under a given name, and which
// ones hold a device node open.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvane {

struct ProcessInfo {
  int pid = 0;
  std::string command;  // the command line, arguments separated by spaces
  unsigned uid = 0;     // its owner
};

// The processes whose name (/proc/<pid>/comm) is `name`, by pid.
std::vector<ProcessInfo> ProcessesNamed(const std::filesystem::path& procRoot,
                                        const std::string& name);

struct NodeHolders {
  std::vector<ProcessInfo> holders;  // by pid
  int unreadable = 0;                // processes whose descriptors this user may not look at
};

// The processes with a descriptor open on `node` (the path as the processes see it,
// "/dev/ttyUSB0"). A process that holds the master side of the pseudo-terminal `node`
// is the far end of that line (a simulated charger), not a competitor, and is left out.
NodeHolders HoldersOf(const std::filesystem::path& procRoot, const std::string& node);

}  // namespace korvane
