// What the page shows of the window, as typed values handed to its JavaScript as plain
// objects (page_services.cpp): the page draws and says these and decides nothing. The window object's vocabulary (control ids,
// box flags, key flags) ends here; the page meets named parts and plain words.
#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// Where a part sits in the 600 x 450 window, in window pixels.
struct PagePlacement {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const PagePlacement&, const PagePlacement&) = default;
};

// The window's parts as placed: what the canvas draws where. Placed once, when the window
// object sets itself up.
struct PageLayout {
  std::int32_t width = 0, height = 0;  // the window's client area
  PagePlacement version, usbLamp, chargerLamp, message, selectLabel, sendLabel, progress;
  // The support link's area, and what it says: it is part of the background art.
  PagePlacement link;
  std::string linkWords;
  friend bool operator==(const PageLayout&, const PageLayout&) = default;
};

// The window's state, whole, each time any of it changes.
struct PageView {
  std::string title;     // the page's title: with the share sent while an update runs
  std::string shows;     // the action area: "select-label", "send-label", "progress" or ""
  std::string version;   // the charger's firmware version text
  std::string message;   // the message line under the lamps
  std::string progress;  // the progress and result text
  bool usbLamp = false;
  bool chargerLamp = false;
  std::string cursor;    // "arrow" or "hand"
  bool takesFiles = false;  // a file given now (dropped) would be looked at
  // For screen readers, what the painted parts say: the lamps' states, the words of the
  // action area's label (none while the progress text shows there), and the line to
  // announce as it changes.
  std::string usbLampWords, chargerLampWords, actionWords, announce;
  friend bool operator==(const PageView&, const PageView&) = default;
};

// A message box: the buttons and the icon as words.
struct PageBox {
  std::string text, caption;
  std::string kind;     // "error", "warning", "question", "information" or "plain"
  std::string buttons;  // "ok" or "ok-cancel"
};

// How the person closed a box: Cancel only where there is one (Escape there too).
enum class BoxAnswer { Ok, Cancel };

}  // namespace korvane
