// Control ids, rectangles and sizes of the main window, in client pixels.
#pragma once

#include "core/connection_monitor.h"  // kMonitorPeriodMs, timer 1's period

#include <array>
#include <cstdint>

namespace korvane {

struct Rect {
  std::int32_t left, top, right, bottom;
  // Strict on all four sides: the edges belong to no area.
  bool StrictlyContains(std::int32_t x, std::int32_t y) const {
    return left < x && x < right && top < y && y < bottom;
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Size {
  std::int32_t width, height;
  friend bool operator==(const Size&, const Size&) = default;
};

enum ControlId : int {
  kVersionText = 1000,
  kUsbLamp = 1001,
  kChargerLamp = 1002,
  kMessageLine = 1003,
  kLinkGroup = 1004,
  kSelectLabel = 1005,
  kProgressText = 1006,
  kLampGroup = 1007,
  kSendLabel = 1008,
};

struct ControlPlacement {
  int id;
  std::int32_t x, y, width, height;
};

// In the order the window places them.
inline constexpr std::array<ControlPlacement, 9> kControlPlacements{{
    {kVersionText, 360, 154, 60, 16},
    {kUsbLamp, 56, 243, 26, 24},
    {kChargerLamp, 56, 267, 26, 24},
    {kMessageLine, 100, 332, 415, 40},
    {kLinkGroup, 360, 380, 170, 30},
    {kSelectLabel, 366, 259, 150, 14},
    {kSendLabel, 366, 259, 150, 14},
    {kProgressText, 360, 258, 170, 20},
    {kLampGroup, 50, 236, 35, 55},
}};

inline constexpr Rect kActionArea{366, 254, 516, 268};
inline constexpr Rect kLinkArea{360, 380, 530, 410};
inline constexpr Rect kIndicatorArea{50, 236, 85, 291};

inline constexpr Size kClientSize{600, 450};
inline constexpr Size kOuterSize{613, 489};

inline constexpr std::uint32_t kMonitorTimerId = 1;
// The window's pause after "Updated Successfully!" before its monitor resumes.
inline constexpr std::uint32_t kAfterSuccessWaitMs = 5000;

inline constexpr std::uint32_t kAboutCommand = 0x10;
// "Firmware updates...", beside About: the signed firmware catalogue's list.
inline constexpr std::uint32_t kFirmwareListCommand = 0x20;
inline constexpr std::uint32_t kSystemCommandMask = 0xFFF0;

// Key flags of a click, with the Windows values.
inline constexpr std::uint32_t kMkLButton = 0x0001;
inline constexpr std::uint32_t kMkRButton = 0x0002;
inline constexpr std::uint32_t kMkShift = 0x0004;
inline constexpr std::uint32_t kMkControl = 0x0008;
inline constexpr std::uint32_t kMkMButton = 0x0010;
inline constexpr std::uint32_t kMkXButton1 = 0x0020;  // the side button "back"
inline constexpr std::uint32_t kMkXButton2 = 0x0040;  // the side button "forward"

// Kind of control passed with a colour request; only static controls are recoloured.
inline constexpr int kCtlColorStatic = 6;

}  // namespace korvane
