// An update file already in memory (a download from the catalogue, or the maker's file
// read once by korvane-catalog), decoded by exactly the rules a file read from disk goes
// through (image/text_file_source.h: CR LF becomes LF, Ctrl-Z ends the input) and
// checked as one (image/update_file.h), so that the bytes whose digest was checked are
// the bytes decoded and sent.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "image/firmware_image.h"
#include "image/update_file.h"
#include "image/update_file_text.h"

namespace korvane {

// The image and the same verdict LoadUpdateFile gives for a file of these bytes.
UpdateFileCheck DecodeUpdateFile(std::span<const std::uint8_t> bytes, FirmwareImage& image);

// The first byte that is neither a hexadecimal digit nor CR or LF, as
// FirstForeignCharacter finds it in a file.
std::optional<ForeignCharacter> FindForeignCharacter(std::span<const std::uint8_t> bytes);

}  // namespace korvane
