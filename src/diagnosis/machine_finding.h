// One thing found about this computer: what doctor prints as a line, and what the
// desktop window shows in a box when it explains why the port cannot be opened.
#pragma once

#include <string>

namespace korvane {

enum class Verdict {
  Ok,       // right as it is
  Warning,  // worth fixing, does not stop an update
  Problem,  // stops an update until fixed
  Skipped,  // does not apply, or could not be checked because of an earlier problem
};

struct Finding {
  std::string check;  // a short name: "bridge", "access", "brltty" ...
  Verdict verdict = Verdict::Ok;
  std::string text;  // what was found, one line
  std::string fix;   // for warnings and problems: the command or step that fixes it
  // The charger's bridge it is about, by the charger's name (SERIAL@PLACE, as the
  // commands for many chargers name it); empty for what holds for the whole computer.
  std::string bridge{};
};

}  // namespace korvane
