/*
 * Puts a fetch failure into words, as a fixed short name or as a sentence about one address. Both
 * functions switch over the same enumeration without a default, so a compiler that warns about
 * unhandled cases points at both when a value is added. The library's own `detail` text stays out
 * of the sentence.
 */
#include "catalog/fetcher.h"

namespace korvane {

// Returns string literals: the caller frees nothing, and the pointer stays valid for the whole
// run.
const char* FetchFailureName(FetchFailure failure) {
  switch (failure) {
    case FetchFailure::None: return "none";
    case FetchFailure::AddressRefused: return "address_refused";
    case FetchFailure::HostNotFound: return "host_not_found";
    case FetchFailure::NoNetwork: return "no_network";
    case FetchFailure::ConnectionRefused: return "connection_refused";
    case FetchFailure::CertificateRefused: return "certificate_refused";
    case FetchFailure::SecureChannelFailed: return "secure_channel_failed";
    case FetchFailure::RedirectRefused: return "redirect_refused";
    case FetchFailure::HttpStatus: return "http_status";
    case FetchFailure::TooLarge: return "too_large";
    case FetchFailure::TimedOut: return "timed_out";
    case FetchFailure::Interrupted: return "interrupted";
    case FetchFailure::FileUnreadable: return "file_unreadable";
    case FetchFailure::Unavailable: return "unavailable";
  }
  return "none";
}

// The address goes in as stored, so the sentence reads the same way for a web address and a file
// path. "refused" opens the cases where a rule or limit turned the server's side down, "cannot
// reach" those where no usable connection came about.
std::string DescribeFetchError(const FetchError& error) {
  const std::string what = error.address;
  switch (error.failure) {
    case FetchFailure::None:
      return what + " was read";
    case FetchFailure::AddressRefused:
      return what + " is refused: only https:// addresses (http:// only on this computer)";
    case FetchFailure::HostNotFound:
      return "cannot reach " + what + ": the host name does not resolve (no network?)";
    case FetchFailure::NoNetwork:
      return "cannot reach " + what + ": no network";
    case FetchFailure::ConnectionRefused:
      return "cannot reach " + what + ": the connection was refused";
    case FetchFailure::CertificateRefused:
      return "refused " + what + ": the server's certificate is not trusted for this address";
    case FetchFailure::SecureChannelFailed:
      return "cannot reach " + what + ": the secure connection failed";
    case FetchFailure::RedirectRefused:
      return "refused " + what + ": it redirects to an address that is not https://, or too often";
    case FetchFailure::HttpStatus:
      // The one case that reads httpStatus: 404 gives "... the server answered 404".
      return "cannot fetch " + what + ": the server answered " + std::to_string(error.httpStatus);
    case FetchFailure::TooLarge:
      return "refused " + what + ": it is larger than allowed";
    case FetchFailure::TimedOut:
      return "cannot fetch " + what + ": no answer in time";
    case FetchFailure::Interrupted:
      return "cannot fetch " + what + ": the download broke off";
    case FetchFailure::FileUnreadable:
      return "cannot read " + what;
    case FetchFailure::Unavailable:
      return "cannot fetch " + what + ": this computer's web library is not available";
  }
  // Reached only by a value outside the enumeration; it gives an empty text.
  return {};
}

}  // namespace korvane
