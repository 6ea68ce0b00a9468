// Where a catalogue comes from: the maker's address (the default), another web address,
// a catalogue file, or a folder holding CATALOG.json. The signature is always the
// catalogue's name with ".sig" added, and every firmware file lies beside the catalogue
// under its listed name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

inline constexpr std::string_view kCatalogFileName = "CATALOG.json";
inline constexpr std::string_view kSignatureSuffix = ".sig";
// The maker's published catalogue.
inline constexpr std::string_view kMakerCatalogAddress = "https://www.korvane.com/firmware/CATALOG.json";

struct CatalogSource {
  enum class Kind { Address, File };
  Kind kind = Kind::Address;
  std::string address;                // Address: the catalogue's web address
  std::filesystem::path catalogFile;  // File: the catalogue's path (a folder's CATALOG.json)

  bool IsLocal() const { return kind == Kind::File; }
  // Each location as a web address or a path in UTF-8, as the fetcher or the file
  // reader takes it.
  std::string CatalogLocation() const;
  std::string SignatureLocation() const;
  std::string FirmwareLocation(std::string_view fileName) const;
  // For people: the address, or the catalogue file's path.
  std::string Text() const { return CatalogLocation(); }
  // Stable for one source, different between sources: the name of its cache folder.
  std::string CacheKey() const;
};

enum class SourceProblem {
  None,
  Empty,
  NotWebAddress,  // a scheme other than http:// or https://
  QueryOrFragment,  // '?' or '#': the files beside the catalogue could not be named
};

struct SourceChoice {
  std::optional<CatalogSource> source;
  SourceProblem problem = SourceProblem::None;
};

// What a user gave (--catalog URL|FILE|FOLDER): "scheme://..." is a web address (one
// ending in '/' names a folder: CATALOG.json is added), anything else a path (an
// existing folder: its CATALOG.json; otherwise the file itself).
SourceChoice ChooseCatalogSource(std::string_view given);
CatalogSource MakerCatalogSource();

std::string DescribeSourceProblem(SourceProblem problem, std::string_view given);

}  // namespace korvane
