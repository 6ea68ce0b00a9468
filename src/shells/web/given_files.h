// Files the page hands over, kept in the module's own file system, where the update reads
// them as the desktop reads a file on disk: each in a folder of its own, under the name
// the person knows it by. A file the page did not copy, or a dropped folder, is kept as a
// folder, which no update can read: it is refused, and nothing of it is sent.
#pragma once

#include <string>

#include "shells/web/page_input.h"

namespace korvane {

class GivenFiles {
 public:
  // The path the window object is given for the file.
  std::u16string Store(const PageFile& file);

 private:
  int count_ = 0;
};

}  // namespace korvane
