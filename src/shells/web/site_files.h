// The page's services for the firmware catalogue (web/firmware_dialog.js): fetching a file
// from the page's own site or the copy kept of it for use offline, an HTML dialog beside the window's
// canvas. The awaited ones suspend the module (Asyncify) until the page has an answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane::page {

enum class SiteFetchStatus {
  Ok,
  NotFound,     // the site answered 404 (or 410): nothing published there
  ServerError,  // another answer than 200
  NoNetwork,    // no answer at all
  TooLarge,     // more bytes than the caller takes
};

struct SiteFetch {
  SiteFetchStatus status = SiteFetchStatus::NoNetwork;
  int httpStatus = 0;
  std::vector<std::uint8_t> bytes;  // with Ok only
};

// `path` relative to the page ("firmware/CATALOG.json"), always from the network, never a
// copy the browser kept; at most `limit` bytes.
SiteFetch FetchFromSite(const std::string& path, std::size_t limit);
// The copy of `path` this browser keeps for use offline (KeepForOffline), Ok or NotFound.
SiteFetch KeptCopy(const std::string& path, std::size_t limit);
// Keeps `bytes` as the offline copy of `path`: only what has passed its checks.
void KeepForOffline(const std::string& path, const std::vector<std::uint8_t>& bytes);
// The address `path` has, as the history names where firmware came from.
std::string SiteAddress(const std::string& path);

}  // namespace korvane::page
