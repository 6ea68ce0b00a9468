#include "shells/web/site_catalog.h"

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "catalog/catalog_json.h"
#include "catalog/catalog_limits.h"
#include "catalog/platform_crypto.h"
#include "catalog/signature_check.h"
#include "catalog/version_spelling.h"
#include "shells/firmware_list/firmware_list_texts.h"
#include "shells/firmware_list/firmware_rows.h"
#include "shells/web/firmware_dialog.h"
#include "shells/web/site_files.h"

namespace korvane {
namespace {

constexpr char kFolder[] = "firmware/";
constexpr char kCatalogPath[] = "firmware/CATALOG.json";
constexpr char kSignaturePath[] = "firmware/CATALOG.json.sig";

// Why a fetch of `what` gave nothing usable, in plain words.
std::string FetchProblem(const page::SiteFetch& fetched, const std::string& what) {
  switch (fetched.status) {
    case page::SiteFetchStatus::Ok: return {};
    case page::SiteFetchStatus::NotFound: return what + " is not on this page's site (" + std::to_string(fetched.httpStatus) + ")";
    case page::SiteFetchStatus::ServerError:
      return "the site answered " + std::to_string(fetched.httpStatus) + " for " + what;
    case page::SiteFetchStatus::NoNetwork: return what + " could not be fetched: no network, or the site does not answer";
    case page::SiteFetchStatus::TooLarge: return what + " is larger than it may be";
  }
  return {};
}

struct SiteCatalog {
  std::optional<Catalog> catalog;
  std::string problem;  // why there is none
};

SiteCatalog FetchCatalog() {
  const page::SiteFetch text = page::FetchFromSite(kCatalogPath, kMaxCatalogBytes);
  if (text.status == page::SiteFetchStatus::NotFound) {
    return {std::nullopt, "No firmware catalogue is published beside this page (" + std::string(kCatalogPath) +
                              " was not found)."};
  }
  if (text.status != page::SiteFetchStatus::Ok) {
    return {std::nullopt, std::string(kCatalogueUnusable) + FetchProblem(text, kCatalogPath) + "."};
  }
  const page::SiteFetch signature = page::FetchFromSite(kSignaturePath, kMaxSignatureBytes);
  if (signature.status != page::SiteFetchStatus::Ok) {
    return {std::nullopt, std::string(kCatalogueUnusable) + FetchProblem(signature, kSignaturePath) + "."};
  }
  // Nothing of the catalogue is read before its signature holds.
  const SignatureCheck check = VerifyCatalogSignature(text.bytes, signature.bytes);
  if (!check.Valid()) {
    return {std::nullopt, std::string(kCatalogueUnusable) + DescribeSignatureProblem(check.problem) + "."};
  }
  CatalogReading reading = ReadCatalog(text.bytes);
  if (!reading.Ok()) {
    return {std::nullopt, std::string(kCatalogueUnusable) + DescribeFormatError(reading.error) + "."};
  }
  return {std::move(reading.catalog), {}};
}

// The entry's file, checked against it; or why it was refused.
std::variant<std::vector<std::uint8_t>, std::string> DownloadChecked(const CatalogEntry& entry) {
  const std::string refused = " It was refused, and nothing was taken.";
  // The reader keeps sizes to kMaxFirmwareBytes.
  const std::size_t size = static_cast<std::size_t>(entry.size);
  const page::SiteFetch file = page::FetchFromSite(kFolder + entry.file, size);
  if (file.status == page::SiteFetchStatus::TooLarge) {
    return entry.file + " is larger than the " + std::to_string(entry.size) + " bytes the catalogue lists." + refused;
  }
  if (file.status != page::SiteFetchStatus::Ok) return "The firmware cannot be had: " + FetchProblem(file, entry.file) + ".";
  if (file.bytes.size() != size) {
    return entry.file + " has " + std::to_string(file.bytes.size()) + " bytes, not the " + std::to_string(entry.size) +
           " the catalogue lists." + refused;
  }
  const std::optional<Sha256Digest> digest = Sha256Of(file.bytes);
  if (!digest) return "This browser cannot check the file's SHA-256: nothing was taken.";
  if (HexText(*digest) != entry.sha256) {
    return entry.file + " is not the file the catalogue lists (its SHA-256 differs)." + refused;
  }
  return file.bytes;
}

}  // namespace

std::optional<CatalogFirmware> ChooseSiteFirmware(const std::optional<FirmwareVersion>& charger) {
  page::OpenFirmwareDialog();
  const std::string address = page::SiteAddress(kCatalogPath);
  const SiteCatalog site = FetchCatalog();
  std::vector<CatalogEntry> entries;
  if (site.catalog) {
    entries = site.catalog->firmware;
    page::ShowFirmwareRows(FirmwareRows(entries, charger, std::nullopt, address),
                           "From " + address + ", published " + UtcTimeText(site.catalog->published) + ".");
    if (entries.empty()) page::ShowFirmwareMessage(std::string(kNoFirmwareListed), false);
  } else {
    page::ShowFirmwareRows({}, site.problem);
    page::ShowFirmwareMessage(site.problem, true);
  }
  while (const std::optional<std::size_t> row = page::AwaitFirmwareChoice()) {
    if (*row >= entries.size()) continue;
    const CatalogEntry& entry = entries[*row];
    page::ShowFirmwareMessage(std::string(kDownloadingFirmware) + entry.version.Text() + "...", false);
    auto checked = DownloadChecked(entry);
    if (auto* why = std::get_if<std::string>(&checked)) {
      page::ShowFirmwareMessage(*why, true);
      continue;
    }
    page::CloseFirmwareDialog();
    return CatalogFirmware{UpdateFileFromBytes(entry.file, std::move(std::get<0>(checked))),
                           {CatalogVersionText(entry.version), address}};
  }
  page::CloseFirmwareDialog();
  return std::nullopt;
}

}  // namespace korvane
