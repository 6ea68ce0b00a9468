// Whether a file looks like an update file at all: nothing but hexadecimal digits and
// line ends. The reader itself passes over anything else, so a text that is no update
// file (a read-me, a log) would only be refused for where its chance digits break the
// chain; this names the first character that does not belong instead.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace korvane {

struct ForeignCharacter {
  std::int32_t line = 1;    // 1-based
  std::int32_t column = 1;  // 1-based, in bytes
  std::uint8_t byte = 0;
};

// The first byte of the file that is neither a hexadecimal digit nor CR or LF; nothing
// when there is none.
std::optional<ForeignCharacter> FirstForeignCharacter(std::span<const std::uint8_t> bytes);

// "line 3, column 7 has '#'" (a byte that is not printable ASCII: "byte 0xEF").
std::string DescribeForeignCharacter(const ForeignCharacter& found);

}  // namespace korvane
