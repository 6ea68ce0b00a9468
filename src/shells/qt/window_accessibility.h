// The main window for screen readers: each ControlLabel is described by its role, its
// name (what it shows, or what its picture says) and, for the hot areas, a press action.
#pragma once

namespace korvane {

// Idempotent. Every ControlLabel calls it as it is made: Qt keeps the first description it
// makes of an object, and a label's first change of text already asks for one.
void InstallWindowAccessibility();

}  // namespace korvane
