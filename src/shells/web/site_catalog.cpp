/*
 * Lets the person pick firmware from the site's catalogue and returns bytes that match the chosen
 * entry. FetchCatalog gets the list and its signature from the site, or falls back to the pair the
 * browser kept, and Check decides in both cases whether the list may be used. The dialog loop then
 * hands a chosen row to DownloadChecked, which treats the firmware file in much the same way.
 * Files are kept only after passing their checks, and kept copies are checked again when read.
 * Failures travel as sentences for the dialog to show.
 */
#include "shells/web/site_catalog.h"

#include <cstdint>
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

struct Checked {
  std::optional<Catalog> catalog;
  std::string problem;  // why there is none
};

// Nothing of the catalogue is read before its signature holds.
Checked Check(const std::vector<std::uint8_t>& text, const std::vector<std::uint8_t>& signature) {
  const SignatureCheck check = VerifyCatalogSignature(text, signature);
  if (!check.Valid()) {
    return {std::nullopt, std::string(kCatalogueUnusable) + DescribeSignatureProblem(check.problem) + "."};
  }
  CatalogReading reading = ReadCatalog(text);
  if (!reading.Ok()) {
    return {std::nullopt, std::string(kCatalogueUnusable) + DescribeFormatError(reading.error) + "."};
  }
  return {std::move(reading.catalog), {}};
}

// The catalogue this browser kept from an earlier visit, checked again as it is read;
// nothing when there is none or it no longer passes.
std::optional<Catalog> KeptCatalog() {
  const page::SiteFetch text = page::KeptCopy(kCatalogPath, kMaxCatalogBytes);
  const page::SiteFetch signature = page::KeptCopy(kSignaturePath, kMaxSignatureBytes);
  if (text.status != page::SiteFetchStatus::Ok || signature.status != page::SiteFetchStatus::Ok) return std::nullopt;
  // The reason for a failed check is dropped here: a bad kept copy counts the same as none.
  return Check(text.bytes, signature.bytes).catalog;
}

struct SiteCatalog {
  std::optional<Catalog> catalog;
  std::string origin;   // where it came from, or why there is none
  std::string problem;  // why there is none
};

SiteCatalog FetchCatalog(const std::string& address) {
  const page::SiteFetch text = page::FetchFromSite(kCatalogPath, kMaxCatalogBytes);
  page::SiteFetch signature;
  // Without the list there is nothing to verify, so its signature is not asked for. The
  // signature's status then stays at its default, NoNetwork, which is why the list's own status
  // has to be tested first below.
  if (text.status == page::SiteFetchStatus::Ok) signature = page::FetchFromSite(kSignaturePath, kMaxSignatureBytes);
  // Read before KeepForOffline overwrites it further down: it is the fallback when the site gives
  // nothing, and its date is what a fetched list is measured against.
  const std::optional<Catalog> kept = KeptCatalog();

  std::string unreachable;  // why the site gave none
  if (text.status == page::SiteFetchStatus::NotFound) {
    unreachable = "No firmware catalogue is published beside this page (" + std::string(kCatalogPath) + " was not found).";
  } else if (text.status != page::SiteFetchStatus::Ok) {
    unreachable = std::string(kCatalogueUnusable) + FetchProblem(text, kCatalogPath) + ".";
  } else if (signature.status != page::SiteFetchStatus::Ok) {
    unreachable = std::string(kCatalogueUnusable) + FetchProblem(signature, kSignaturePath) + ".";
  }
  if (!unreachable.empty()) {
    // With a kept list the problem stays empty, and the site's failure is told in the origin line
    // instead, next to the date of the list shown.
    if (!kept) return {std::nullopt, unreachable, unreachable};
    return {kept, "The copy of " + address + " this browser kept, published " + UtcTimeText(kept->published) + ". " +
                      unreachable, {}};
  }
  Checked fetched = Check(text.bytes, signature.bytes);
  // A list that did arrive but fails its check is refused outright; the kept one does not step in
  // for it.
  if (!fetched.catalog) return {std::nullopt, fetched.problem, fetched.problem};
  // No step back to an older list, which could bring back firmware the maker withdrew.
  if (kept && fetched.catalog->published < kept->published) {
    const std::string refused = std::string(kCatalogueUnusable) + "it was published " +
                                UtcTimeText(fetched.catalog->published) + ", before the one this browser took already (" +
                                UtcTimeText(kept->published) + ").";
    return {std::nullopt, refused, refused};
  }
  // List and signature are kept as a pair, since KeptCatalog needs both. From here on this list's
  // date is the oldest that FetchCatalog accepts while the pair is kept.
  page::KeepForOffline(kCatalogPath, text.bytes);
  page::KeepForOffline(kSignaturePath, signature.bytes);
  return {std::move(fetched.catalog), "From " + address + ", published " + UtcTimeText(fetched.catalog->published) + ".", {}};
}

// Why `bytes` are not the entry's file; empty when they are.
std::string Mismatch(const CatalogEntry& entry, const page::SiteFetch& file) {
  const std::string refused = " It was refused, and nothing was taken.";
  // The size comes first: it is cheap to compare, its message can give both numbers, and bytes of
  // the wrong length are never hashed.
  if (file.bytes.size() != entry.size) {
    return entry.file + " has " + std::to_string(file.bytes.size()) + " bytes, not the " + std::to_string(entry.size) +
           " the catalogue lists." + refused;
  }
  const std::optional<Sha256Digest> digest = Sha256Of(file.bytes);
  if (!digest) return "This browser cannot check the file's SHA-256: nothing was taken.";
  // Compared as text, so HexText and the catalogue must write the digits in the same letter case.
  if (HexText(*digest) != entry.sha256) {
    return entry.file + " is not the file the catalogue lists (its SHA-256 differs)." + refused;
  }
  return {};
}

// The entry's file, checked against it; or why it was refused. Without the site, the copy
// kept from an earlier download, checked again.
std::variant<std::vector<std::uint8_t>, std::string> DownloadChecked(const CatalogEntry& entry) {
  // The reader keeps sizes to kMaxFirmwareBytes.
  const std::size_t size = static_cast<std::size_t>(entry.size);
  const std::string path = kFolder + entry.file;
  // The listed size doubles as the limit: for an entry of 1,000 bytes, a file of 1,001 comes back
  // as TooLarge, while a shorter one is left for Mismatch to refuse.
  page::SiteFetch file = page::FetchFromSite(path, size);
  if (file.status == page::SiteFetchStatus::TooLarge) {
    return entry.file + " is larger than the " + std::to_string(entry.size) +
           " bytes the catalogue lists. It was refused, and nothing was taken.";
  }
  if (file.status != page::SiteFetchStatus::Ok) {
    page::SiteFetch kept = page::KeptCopy(path, size);
    // Reached for a 404 or a server error as well as for no network. A copy kept under the same
    // name from another release fails the hash and is passed over; the message then tells of the
    // site's failure, not the copy's.
    if (kept.status == page::SiteFetchStatus::Ok && Mismatch(entry, kept).empty()) return std::move(kept.bytes);
    return "The firmware cannot be had: " + FetchProblem(file, entry.file) + ".";
  }
  if (std::string why = Mismatch(entry, file); !why.empty()) return why;
  page::KeepForOffline(path, file.bytes);
  return std::move(file.bytes);
}

}  // namespace

std::optional<CatalogFirmware> ChooseSiteFirmware(const std::optional<FirmwareVersion>& charger) {
  page::OpenFirmwareDialog();
  const std::string address = page::SiteAddress(kCatalogPath);
  const SiteCatalog site = FetchCatalog(address);
  std::vector<CatalogEntry> entries;
  if (site.catalog) {
    entries = site.catalog->firmware;
    page::ShowFirmwareRows(FirmwareRows(entries, charger, std::nullopt, address), site.origin);
    if (entries.empty()) page::ShowFirmwareMessage(std::string(kNoFirmwareListed), false);
  } else {
    page::ShowFirmwareRows({}, "Looked for at " + address + ".");
    page::ShowFirmwareMessage(site.problem, true);
  }
  // A refused download leaves the dialog open with its reason shown, and the loop waits for
  // another choice. It ends when the wait returns no row.
  while (const std::optional<std::size_t> row = page::AwaitFirmwareChoice()) {
    // Without a catalogue the entries are empty, so this turns away any row then too.
    if (*row >= entries.size()) continue;
    const CatalogEntry& entry = entries[*row];
    page::ShowFirmwareMessage(std::string(kDownloadingFirmware) + entry.version.Text() + "...", false);
    auto checked = DownloadChecked(entry);
    if (auto* why = std::get_if<std::string>(&checked)) {
      page::ShowFirmwareMessage(*why, true);
      continue;
    }
    // Closed while the file was on its way: nothing is taken.
    if (!page::FirmwareDialogShown()) break;
    page::CloseFirmwareDialog();
    // The error text was dealt with above, so the variant holds the bytes here and std::get cannot
    // throw.
    return CatalogFirmware{UpdateFileFromBytes(entry.file, std::move(std::get<0>(checked))),
                           {CatalogVersionText(entry.version), address}};
  }
  page::CloseFirmwareDialog();
  return std::nullopt;
}

}  // namespace korvane
