// The person's input as the page hands it to the module, typed: a click or a move at a
// point of the window, a keyboard command, a press of a part (from a screen reader or the
// keyboard), or files given without the file dialog. Routed here into the window
// object's handlers, which speak the dialog's language.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class CKorvaneChargerDlg;
class GivenFiles;
class WindowModel;

// A file the page hands over: its name and its bytes, or none when the page would not
// copy it (far larger than any update file).
struct PageFile {
  std::string name;
  std::optional<std::vector<std::uint8_t>> bytes;
  bool folder = false;  // a dropped folder: no file at all
};

struct PageInput {
  enum class Kind {
    Click,    // the main button pressed at x, y, with shift and ctrl as held
    Move,     // the pointer moved to x, y
    Command,  // name "open-file" (Ctrl+O) or "start-update" (Ctrl+U)
    Press,    // name "action" (the action area), "link" (the support link) or "firmware"
              // (the button that lists the site's firmware catalogue)
    Files,    // files dropped on the page
  };
  Kind kind = Kind::Move;
  std::int32_t x = 0, y = 0;
  bool shift = false, ctrl = false;
  std::string name;
  std::vector<PageFile> files;
};

void RouteInput(const PageInput& input, CKorvaneChargerDlg& dlg, WindowModel& window,
                GivenFiles& given);

}  // namespace korvane
