/*
 * Sorts a user's text into a web address or a file path, then derives the neighbouring locations
 * from it. ChooseCatalogSource does the checking and completing once; the CatalogSource methods
 * afterwards only cut and join text, so they rely on an address that has a path and no '?' or '#'.
 * The signature's location and the cache key both build on CatalogLocation, so a change there
 * moves them too.
 */
#include "catalog/catalog_source.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <system_error>

namespace korvane {
namespace {

std::string Utf8Path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The scheme of "scheme://...", lower case; empty when the text has none.
std::string SchemeOf(std::string_view text) {
  const std::size_t end = text.find("://");
  if (end == std::string_view::npos || end == 0) return {};
  std::string scheme;
  for (std::size_t i = 0; i < end; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool letter = std::isalpha(c) != 0;
    if (!letter && (i == 0 || !(std::isdigit(c) != 0 || c == '+' || c == '-' || c == '.'))) return {};
    scheme += static_cast<char>(std::tolower(c));
  }
  return scheme;
}

}  // namespace

std::string CatalogSource::CatalogLocation() const {
  return kind == Kind::Address ? address : Utf8Path(catalogFile);
}

std::string CatalogSource::SignatureLocation() const {
  return CatalogLocation() + std::string(kSignatureSuffix);
}

std::string CatalogSource::FirmwareLocation(std::string_view fileName) const {
  if (kind == Kind::File) return Utf8Path(catalogFile.parent_path() / std::string(fileName));
  return address.substr(0, address.rfind('/') + 1) + std::string(fileName);
}

std::string CatalogSource::CacheKey() const {
  // FNV-1a: a folder name, not a check of anything.
  std::uint64_t hash = 0xcbf29ce484222325u;
  // The prefix keeps an address and a file path with the same text from hashing alike.
  const std::string text = (kind == Kind::Address ? "address " : "file ") + CatalogLocation();
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3u;
  }
  char name[24];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
  return name;
}

SourceChoice ChooseCatalogSource(std::string_view given) {
  SourceChoice choice;
  if (given.empty()) {
    choice.problem = SourceProblem::Empty;
    return choice;
  }
  const std::string scheme = SchemeOf(given);
  if (!scheme.empty()) {
    if (scheme != "https" && scheme != "http") {
      choice.problem = SourceProblem::NotWebAddress;
      return choice;
    }
    if (given.find_first_of("?#") != std::string_view::npos) {
      choice.problem = SourceProblem::QueryOrFragment;
      return choice;
    }
    CatalogSource source;
    source.address = std::string(given);
    // "https://host" names the host's top folder.
    if (source.address.find('/', scheme.size() + 3) == std::string::npos) source.address += '/';
    if (source.address.back() == '/') source.address += kCatalogFileName;
    choice.source = source;
    return choice;
  }
  CatalogSource source;
  source.kind = CatalogSource::Kind::File;
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(
      std::filesystem::path(std::u8string(given.begin(), given.end())), ec);
  if (ec) path = std::filesystem::path(std::u8string(given.begin(), given.end()));
  // Works on the text alone, so "a/../b" and "b" end as one path and share one cache key.
  path = path.lexically_normal();
  // An error counts as "not a folder": a path that does not exist stays as the file's own name.
  if (std::filesystem::is_directory(path, ec)) path /= std::string(kCatalogFileName);
  source.catalogFile = path;
  choice.source = source;
  return choice;
}

// Dereferenced unchecked: kMakerCatalogAddress must stay an http or https address without '?' or
// '#'.
CatalogSource MakerCatalogSource() { return *ChooseCatalogSource(kMakerCatalogAddress).source; }

std::string DescribeSourceProblem(SourceProblem problem, std::string_view given) {
  const std::string what(given);
  switch (problem) {
    case SourceProblem::None:
      return "the catalogue's source is " + what;
    case SourceProblem::Empty:
      return "no catalogue named: give a web address, a catalogue file or a folder";
    case SourceProblem::NotWebAddress:
      return what + " is not an https:// address, a catalogue file or a folder";
    case SourceProblem::QueryOrFragment:
      return what + " carries a '?' or '#': give the catalogue's plain address";
  }
  return {};
}

}  // namespace korvane
