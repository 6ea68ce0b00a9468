// The maker's files as korvane-catalog reads and writes them: read whole once within a
// limit, replaced atomically, the signature's name beside the catalogue.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane::maker {

// The file's bytes, or nothing with `why` set.
std::optional<std::vector<std::uint8_t>> ReadWhole(const std::filesystem::path& path, std::size_t maxBytes,
                                                   std::string& why);
bool WriteWhole(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
std::filesystem::path SignaturePath(const std::filesystem::path& catalog);
std::string PathText(const std::filesystem::path& path);
bool IsUtf8(const std::string& text);

}  // namespace korvane::maker
