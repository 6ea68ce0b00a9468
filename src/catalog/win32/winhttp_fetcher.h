// The fetcher on Windows: WinHTTP, from winhttp.dll in the system folder, with the rules
// of fetcher.h. WinHTTP follows no redirect by itself here: each is checked (https://
// only, at most kMaxRedirects) before it is followed. The certificate is checked against
// Windows' own authorities; there is no way to add one.
#pragma once

#include "catalog/fetcher.h"

namespace korvane {

class WinHttpFetcher final : public Fetcher {
 public:
  FetchResult Fetch(const std::string& address, const FetchLimits& limits) override;
};

}  // namespace korvane
