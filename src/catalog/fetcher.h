// Taking bytes from a web address, within limits: the catalogue, its signature and the
// firmware files. One backend per platform (libcurl on Linux, WinHTTP on Windows); tests
// of the layers above give a fake. The rules every backend keeps:
//   - https:// for any host; http:// only for this computer (127.0.0.1, ::1, localhost),
//     which is what the tests serve on (address_rule.h);
//   - redirects only to https://, at most kMaxRedirects;
//   - the certificate checked against the system's authorities, and the host name;
//   - at most `maxBytes`, enforced while receiving; the connect and total time limits;
//   - only a 200 answer's body counts.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvane {

inline constexpr int kMaxRedirects = 5;

struct FetchLimits {
  std::size_t maxBytes = 0;
  std::chrono::milliseconds connectTimeout{10000};
  std::chrono::milliseconds totalTimeout{60000};
};

enum class FetchFailure {
  None,
  AddressRefused,      // not https://, or http:// to another computer, or not an address
  HostNotFound,        // the name does not resolve: often no network at all
  NoNetwork,           // no route to the host
  ConnectionRefused,   // nothing listens there
  CertificateRefused,  // the server's certificate is not trusted or not for this host
  SecureChannelFailed, // the TLS handshake failed for another reason
  RedirectRefused,     // a redirect to something other than https://, or too many
  HttpStatus,          // an answer other than 200 (httpStatus says which)
  TooLarge,            // more than maxBytes
  TimedOut,            // the connect or the total time limit passed
  Interrupted,         // the connection broke before the whole answer came
  FileUnreadable,      // a local file: absent, no right to read it, not a regular file
  Unavailable,         // the platform's web library could not be loaded or started
};

struct FetchError {
  FetchFailure failure = FetchFailure::None;
  int httpStatus = 0;   // with HttpStatus
  std::string address;  // what was asked for: a web address or a file's path
  std::string detail;   // the library's own words, for logs
};

struct FetchResult {
  std::vector<std::uint8_t> bytes;
  FetchError error;

  bool Ok() const { return error.failure == FetchFailure::None; }
};

class Fetcher {
 public:
  virtual ~Fetcher() = default;
  virtual FetchResult Fetch(const std::string& address, const FetchLimits& limits) = 0;
};

// The platform's fetcher with the system's authorities: the one the programs use.
std::unique_ptr<Fetcher> MakeSystemFetcher();

// One line for people: "cannot reach www.korvane.com: the name does not resolve (no network?)".
std::string DescribeFetchError(const FetchError& error);
const char* FetchFailureName(FetchFailure failure);

}  // namespace korvane
