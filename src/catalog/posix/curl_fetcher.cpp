/*
 * Downloads one address into memory with libcurl and turns the outcome into a FetchResult. Fetch
 * parses the address once, has Allowed judge the parsed scheme and host, and gives that same
 * parsed handle to the transfer. During the transfer Receive gathers the body through a Receiver
 * on Fetch's stack; its overflow flag later lets FailureOf tell a body over the limit from another
 * write error. Each Fetch makes and frees its own handles, and only libcurl's global start is
 * shared between fetchers.
 */
#include "catalog/posix/curl_fetcher.h"

#include <curl/curl.h>

#include <cerrno>
#include <mutex>

#include "catalog/address_rule.h"
#include "korvane_version.h"

namespace korvane {
namespace {

// The write callback's context. It borrows the result's vector, so it must not outlive the Fetch
// call that made it.
struct Receiver {
  std::vector<std::uint8_t>* bytes;
  std::size_t maxBytes;
  bool overflowed = false;
};

// Refuses the answer as soon as it passes the limit, whatever the server announced.
std::size_t Receive(char* data, std::size_t size, std::size_t count, void* context) {
  auto& receiver = *static_cast<Receiver*>(context);
  const std::size_t n = size * count;
  // With a limit of 100 and 90 bytes held, a piece of 10 is kept, while a piece of 11 is refused
  // whole.
  if (receiver.bytes->size() + n > receiver.maxBytes) {
    receiver.overflowed = true;
    // Makes the transfer end with CURLE_WRITE_ERROR, which FailureOf turns into TooLarge because
    // the flag is set.
    return CURL_WRITEFUNC_ERROR;
  }
  receiver.bytes->insert(receiver.bytes->end(), data, data + n);
  return n;
}

struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct EasyFree {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

// The scheme and host as libcurl itself takes them apart: the same parse the transfer uses.
bool Allowed(CURLU* url) {
  // Both start null, so that freeing them below is right even when a part could not be read.
  char* scheme = nullptr;
  char* host = nullptr;
  const bool parts = curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                     curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK;
  const bool allowed = parts && IsAllowedAddress(scheme, host);
  curl_free(scheme);
  curl_free(host);
  return allowed;
}

// Two of the codes need more than themselves: osError splits up a failed connection, and
// overflowed a write error.
FetchFailure FailureOf(CURLcode code, long osError, bool overflowed) {
  switch (code) {
    case CURLE_OK:
      return FetchFailure::None;
    case CURLE_URL_MALFORMAT:
      return FetchFailure::AddressRefused;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return FetchFailure::HostNotFound;
    case CURLE_COULDNT_CONNECT:
      if (osError == ECONNREFUSED) return FetchFailure::ConnectionRefused;
      if (osError == ETIMEDOUT) return FetchFailure::TimedOut;
      return FetchFailure::NoNetwork;
    case CURLE_OPERATION_TIMEDOUT:
      return FetchFailure::TimedOut;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return FetchFailure::CertificateRefused;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
      return FetchFailure::SecureChannelFailed;
    // The first address's scheme is always one allowed: only a redirect can be refused.
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS:
      return FetchFailure::RedirectRefused;
    case CURLE_FILESIZE_EXCEEDED:
      return FetchFailure::TooLarge;
    case CURLE_WRITE_ERROR:
      return overflowed ? FetchFailure::TooLarge : FetchFailure::Interrupted;
    case CURLE_FAILED_INIT:
    case CURLE_OUT_OF_MEMORY:
      return FetchFailure::Unavailable;
    default:
      return FetchFailure::Interrupted;
  }
}

// libcurl's global start must come before its other use; call_once keeps fetchers made on several
// threads from running it twice.
void StartCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

CurlFetcher::CurlFetcher() { StartCurl(); }

std::unique_ptr<CurlFetcher> CurlFetcher::TrustingOnlyForTests(std::filesystem::path authorityFile) {
  auto fetcher = std::make_unique<CurlFetcher>();
  fetcher->authorityFile_ = std::move(authorityFile);
  return fetcher;
}

std::unique_ptr<Fetcher> MakeSystemFetcher() { return std::make_unique<CurlFetcher>(); }

FetchResult CurlFetcher::Fetch(const std::string& address, const FetchLimits& limits) {
  FetchResult result;
  result.error.address = address;
  const std::unique_ptr<CURLU, UrlFree> url(curl_url());
  // The order matters: a null handle stops the test before it is used, and Allowed sees only an
  // address that parsed. With flags of 0, libcurl does not guess a missing scheme but refuses the
  // address.
  if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK ||
      !Allowed(url.get())) {
    result.error.failure = FetchFailure::AddressRefused;
    return result;
  }
  const std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
  if (!easy) {
    result.error.failure = FetchFailure::Unavailable;
    return result;
  }
  char* scheme = nullptr;
  curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0);
  // The view does not own the text, so the comparison has to be finished before the scheme is
  // freed.
  const bool plain = std::string_view(scheme) == "http";
  curl_free(scheme);

  Receiver receiver{&result.bytes, limits.maxBytes};
  char message[CURL_ERROR_SIZE] = "";
  CURL* const e = easy.get();
  // libcurl keeps using this handle during the transfer. It is declared before the easy handle and
  // so is destroyed after it.
  curl_easy_setopt(e, CURLOPT_CURLU, url.get());
  // Plain http only as the loopback address it was allowed for; every redirect to https.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, plain ? "http,https" : "https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // A count of 0 does not mean "at once": libcurl then takes its default connect timeout, and for
  // the total time below no limit at all.
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalTimeout.count()));
  // Lets libcurl refuse an announced size before the body arrives; Receive covers the answers that
  // announce none.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Receive);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &receiver);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, message);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "korvane-charger-update/" KORVANE_VERSION);
  // This computer is never reached through a proxy.
  curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!authorityFile_.empty()) {
    curl_easy_setopt(e, CURLOPT_CAINFO, authorityFile_.c_str());
    // The folder of authorities has to be cleared too, or those in it would be trusted beside the
    // ones in the file.
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
  }

  const CURLcode code = curl_easy_perform(e);
  long osError = 0;
  curl_easy_getinfo(e, CURLINFO_OS_ERRNO, &osError);
  result.error.failure = FailureOf(code, osError, receiver.overflowed);
  if (code != CURLE_OK) {
    result.error.detail = message[0] != '\0' ? message : curl_easy_strerror(code);
  } else {
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    // libcurl counts a 404 as a completed transfer, so the status is tested here. The error page's
    // body is already in result.bytes and is cleared below.
    if (status != 200) {
      result.error.failure = FetchFailure::HttpStatus;
      result.error.httpStatus = static_cast<int>(status);
    }
  }
  if (!result.Ok()) result.bytes.clear();
  return result;
}

}  // namespace korvane
