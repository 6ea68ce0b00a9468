// The line settings the link asks for, in termios terms: speed, data bits, parity and
// stop bits, with the rest of the termios record carried through untouched.
#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>

#include "link/serial_device.h"

namespace korvane {

// Parity codes as the link's settings record holds them (the Windows driver's values).
inline constexpr std::uint8_t kOddParity = 1;
inline constexpr std::uint8_t kEvenParity = 2;
inline constexpr std::uint8_t kMarkParity = 3;
inline constexpr std::uint8_t kSpaceParity = 4;
inline constexpr std::uint8_t kTwoStopBits = 2;

// The termios code of a standard speed; nullopt for a speed the terminal layer lacks.
std::optional<speed_t> SpeedCode(std::uint32_t baud);
// Bits per second of a termios speed code; 0 for none known.
std::uint32_t BaudOf(speed_t code);

// Binary 8N1 without echo, line editing, character translation or flow control: the
// charger's replies and the update's blocks are raw bytes.
void MakeRaw(termios& t);

// The four fields read from `t`, and `t` itself kept in `native`.
LineSettings ToLineSettings(const termios& t);
// `current` with the four fields of `settings` applied. When `native` came from
// ToLineSettings, that record is the base instead, so every other setting is written
// back as it was read. False for values the terminal cannot take.
bool FromLineSettings(const LineSettings& settings, const termios& current, termios& out);

}  // namespace korvane
