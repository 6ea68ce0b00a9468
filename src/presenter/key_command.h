// The window's keyboard commands: what the keys reach that the mouse reaches through
// the painted action area.
#pragma once

namespace korvane {

enum class KeyCommand {
  OpenFile,     // Ctrl+O: pick an update file
  StartUpdate,  // Ctrl+U: send the picked file to the charger
};

}  // namespace korvane
