// The key flags a pointer message carries on Windows, from Qt's buttons and modifiers.
#pragma once

#include <Qt>
#include <cstdint>

namespace korvane {

std::uint32_t KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

}  // namespace korvane
