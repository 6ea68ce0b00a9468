/*
 * Wraps the catalogue library's file functions for the commands, turning a failed read into a
 * sentence the user can be shown.
 */
#include "maker_files.h"

#include "catalog/cache_files.h"
#include "catalog/catalog_source.h"
#include "catalog/local_file.h"
#include "util/utf.h"

namespace korvane::maker {

std::optional<std::vector<std::uint8_t>> ReadWhole(const std::filesystem::path& path, std::size_t maxBytes,
                                                   std::string& why) {
  FetchResult read = ReadLocalFile(path, maxBytes);
  if (read.Ok()) return std::move(read.bytes);
  why = read.error.failure == FetchFailure::TooLarge
            ? PathText(path) + " is larger than " + std::to_string(maxBytes) + " bytes"
            : PathText(path) + " cannot be read (" + read.error.detail + ")";
  return std::nullopt;
}

bool WriteWhole(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::error_code ec;
  // A bare name such as CATALOG.json has no parent folder in it; the absolute path does.
  return ReplaceFileAtomically(std::filesystem::absolute(path, ec), bytes);
}

std::filesystem::path SignaturePath(const std::filesystem::path& catalog) {
  std::filesystem::path signature = catalog;
  // Appends to the name itself, where /= would add a folder level: CATALOG.json becomes
  // CATALOG.json.sig.
  signature += std::string(kSignatureSuffix);
  return signature;
}

std::string PathText(const std::filesystem::path& path) { return path.string(); }

// Text passes when decoding and encoding it again gives back the same bytes.
bool IsUtf8(const std::string& text) { return ToUtf8(FromUtf8(text)) == text; }

}  // namespace korvane::maker
