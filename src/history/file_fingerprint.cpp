#include "history/file_fingerprint.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <fstream>

#include "history/history_platform.h"

namespace korvane {

RecordedFile FingerprintFile(const std::filesystem::path& path) {
  RecordedFile file;
  const std::u8string name = path.filename().u8string();
  file.name.assign(name.begin(), name.end());
  // Only a regular file is read: a FIFO or a device could block or never end.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return file;
  std::ifstream in(path, std::ios::binary);
  if (!in) return file;
  Sha256 digest;
  std::array<std::uint8_t, 65536> buffer{};
  std::int64_t size = 0;
  while (in) {
    in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    const std::streamsize got = in.gcount();
    if (got <= 0) break;
    digest.Update(std::span(buffer.data(), static_cast<std::size_t>(got)));
    size += got;
  }
  // Ended anywhere but at the end of the file (a folder, a read error): no fingerprint.
  if (in.bad() || !in.eof()) return file;
  file.sha256 = digest.FinishHex();
  if (!file.sha256.empty()) file.size = size;
  return file;
}

std::optional<std::string> ParseSha256(std::string_view text) {
  if (text.size() != 64) return std::nullopt;
  std::string hex;
  for (const char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return std::nullopt;
    hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return hex;
}

}  // namespace korvane
