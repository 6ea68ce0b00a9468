// How much of anything a catalogue may hold. A catalogue and its signature come from
// the network: every size is bounded before it is read, so that a hostile or broken
// server costs a refusal, not the computer's memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

inline constexpr std::size_t kMaxCatalogBytes = 1 << 20;
inline constexpr std::size_t kMaxSignatureBytes = 256;  // a DER P-256 signature has at most 72
inline constexpr std::size_t kMaxFirmwareEntries = 1000;
inline constexpr std::size_t kMaxNotesBytes = 16 * 1024;  // each language's notes, in UTF-8
inline constexpr std::size_t kMaxFileNameBytes = 128;
// An update file holds at most 262144 digit pairs; line ends, and text after a Ctrl-Z,
// come on top. Anything larger is no update file.
inline constexpr std::uint64_t kMaxFirmwareBytes = 4 << 20;
// Nesting of JSON values, unknown fields included: the format itself needs four.
inline constexpr std::size_t kMaxJsonDepth = 16;

}  // namespace korvane
