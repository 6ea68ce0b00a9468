// The fetcher on Linux: libcurl, with the rules of fetcher.h. The programs make it with
// MakeSystemFetcher(), which trusts the system's certificate authorities.
#pragma once

#include <filesystem>
#include <memory>

#include "catalog/fetcher.h"

namespace korvane {

class CurlFetcher final : public Fetcher {
 public:
  CurlFetcher();

  // For tests only: a fetcher that trusts the authorities in this PEM file and no
  // other, so that a loopback server can show a certificate from an authority made for
  // the test. No program calls it, and no option or setting reaches it: the programs
  // only ever get MakeSystemFetcher().
  static std::unique_ptr<CurlFetcher> TrustingOnlyForTests(std::filesystem::path authorityFile);

  FetchResult Fetch(const std::string& address, const FetchLimits& limits) override;

 private:
  std::filesystem::path authorityFile_;  // empty: the system's authorities
};

}  // namespace korvane
