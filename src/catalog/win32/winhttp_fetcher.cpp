#include "catalog/win32/winhttp_fetcher.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <memory>
#include <optional>
#include <string>

#include "catalog/address_rule.h"
#include "util/win32/system_library.h"
#include "korvane_version.h"
#include "util/utf.h"
#include "util/wide_text.h"

namespace korvane {
namespace {

using Clock = std::chrono::steady_clock;

struct WinHttp {
  // WinHTTP takes its certificate code (crypt32, and bcrypt beneath it) late, when a request
  // first needs it, and such a late load by name may look beside the program first (Wine's
  // loader does). Loaded here from the system folder, before WinHTTP, and kept: a later
  // load by name finds these.
  win32::SystemLibrary certificates{L"crypt32.dll"};
  win32::SystemLibrary cryptography{L"bcrypt.dll"};
  win32::SystemLibrary library{L"winhttp.dll"};
  decltype(&WinHttpOpen) open = library.Find<decltype(&WinHttpOpen)>("WinHttpOpen");
  decltype(&WinHttpCrackUrl) crackUrl = library.Find<decltype(&WinHttpCrackUrl)>("WinHttpCrackUrl");
  decltype(&WinHttpConnect) connect = library.Find<decltype(&WinHttpConnect)>("WinHttpConnect");
  decltype(&WinHttpOpenRequest) openRequest = library.Find<decltype(&WinHttpOpenRequest)>("WinHttpOpenRequest");
  decltype(&WinHttpSetOption) setOption = library.Find<decltype(&WinHttpSetOption)>("WinHttpSetOption");
  decltype(&WinHttpSetTimeouts) setTimeouts = library.Find<decltype(&WinHttpSetTimeouts)>("WinHttpSetTimeouts");
  decltype(&WinHttpSendRequest) sendRequest = library.Find<decltype(&WinHttpSendRequest)>("WinHttpSendRequest");
  decltype(&WinHttpReceiveResponse) receiveResponse =
      library.Find<decltype(&WinHttpReceiveResponse)>("WinHttpReceiveResponse");
  decltype(&WinHttpQueryHeaders) queryHeaders = library.Find<decltype(&WinHttpQueryHeaders)>("WinHttpQueryHeaders");
  decltype(&WinHttpReadData) readData = library.Find<decltype(&WinHttpReadData)>("WinHttpReadData");
  decltype(&WinHttpCloseHandle) closeHandle = library.Find<decltype(&WinHttpCloseHandle)>("WinHttpCloseHandle");
  decltype(&WinHttpSetStatusCallback) setStatusCallback =
      library.Find<decltype(&WinHttpSetStatusCallback)>("WinHttpSetStatusCallback");

  bool Ready() const {
    return open && crackUrl && connect && openRequest && setOption && setTimeouts && sendRequest &&
           receiveResponse && queryHeaders && readData && closeHandle && setStatusCallback;
  }
};

const WinHttp& Api() {
  static const WinHttp api;
  return api;
}

class Handle {
 public:
  explicit Handle(HINTERNET handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != nullptr) Api().closeHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HINTERNET get() const { return handle_; }

 private:
  HINTERNET handle_;
};

struct Address {
  bool secure = false;
  std::wstring scheme;
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring path;  // with the query, as sent
};

// The address as WinHTTP itself takes it apart: the same parse the request uses.
std::optional<Address> Crack(const std::wstring& url) {
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
      static_cast<DWORD>(-1);
  if (!Api().crackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) return std::nullopt;
  Address address;
  address.scheme.assign(parts.lpszScheme, parts.dwSchemeLength);
  address.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  address.port = parts.nPort;
  address.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  address.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  address.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (address.path.empty()) address.path = L"/";
  return address;
}

bool Allowed(const Address& address) {
  return IsAllowedAddress(ToUtf8(win32::FromWide(address.scheme)), ToUtf8(win32::FromWide(address.host)));
}

// WinHTTP tells what was wrong with a certificate only through this notice, which it
// gives (on the calling thread, for a request without WINHTTP_FLAG_ASYNC) before the
// request fails.
void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID, DWORD) {
  if (status == WINHTTP_CALLBACK_STATUS_SECURE_FAILURE && context != 0) {
    *reinterpret_cast<bool*>(context) = true;
  }
}

// Some versions report a socket's own error in place of WinHTTP's.
constexpr DWORD kSocketTimedOut = 10060;      // WSAETIMEDOUT
constexpr DWORD kSocketRefused = 10061;       // WSAECONNREFUSED
constexpr DWORD kSocketNetUnreachable = 10051;  // WSAENETUNREACH
constexpr DWORD kSocketHostUnreachable = 10065;  // WSAEHOSTUNREACH

FetchFailure FailureOf(DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return FetchFailure::HostNotFound;
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case kSocketRefused:
      return FetchFailure::ConnectionRefused;
    case kSocketNetUnreachable:
    case kSocketHostUnreachable:
      return FetchFailure::NoNetwork;
    case ERROR_WINHTTP_TIMEOUT:
    case kSocketTimedOut:
      return FetchFailure::TimedOut;
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_FAILURE:  // "errors were found in the certificate"
      return FetchFailure::CertificateRefused;
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      return FetchFailure::SecureChannelFailed;
    case ERROR_WINHTTP_INVALID_URL:
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
      return FetchFailure::AddressRefused;
    default:
      return FetchFailure::Interrupted;
  }
}

DWORD Milliseconds(Clock::duration duration) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
  return static_cast<DWORD>(std::clamp<long long>(ms, 1, 0x7FFFFFFF));
}

std::optional<DWORD> NumberHeader(HINTERNET request, DWORD which) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (!Api().queryHeaders(request, which | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX, &value, &size,
                          WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  return value;
}

std::wstring TextHeader(HINTERNET request, DWORD which) {
  wchar_t text[2048];
  DWORD size = sizeof text;
  if (!Api().queryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, text, &size, WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  return std::wstring(text, size / sizeof(wchar_t));
}

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
  for (std::size_t i = 0; prefix[i] != L'\0'; ++i) {
    if (i >= text.size() || std::towlower(text[i]) != prefix[i]) return false;
  }
  return true;
}

// Where a redirect leads, when it may be followed: an https:// address, or a path on
// the same https:// server. Anything else, plain http included, is refused.
std::optional<std::wstring> Follow(const Address& from, const std::wstring& location) {
  if (StartsWithNoCase(location, L"https://")) return location;
  if (from.secure && !location.empty() && location[0] == L'/' && (location.size() == 1 || location[1] != L'/')) {
    return L"https://" + from.host + L":" + std::to_wstring(from.port) + location;
  }
  return std::nullopt;
}

}  // namespace

std::unique_ptr<Fetcher> MakeSystemFetcher() { return std::make_unique<WinHttpFetcher>(); }

FetchResult WinHttpFetcher::Fetch(const std::string& address, const FetchLimits& limits) {
  FetchResult result;
  FetchError& error = result.error;
  error.address = address;
  const auto fail = [&](FetchFailure failure, DWORD code = 0) {
    error.failure = failure;
    if (code != 0) error.detail = "WinHTTP error " + std::to_string(code);
    result.bytes.clear();
    return result;
  };
  if (!Api().Ready()) return fail(FetchFailure::Unavailable);

  const Clock::time_point deadline = Clock::now() + limits.totalTimeout;
  const std::wstring agent = L"korvane-charger-update/" + win32::Wide(FromUtf8(KORVANE_VERSION));
  const Handle session(Api().open(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, 0));
  if (session.get() == nullptr) return fail(FetchFailure::Unavailable, GetLastError());

  std::wstring url = win32::Wide(FromUtf8(address));
  for (int hop = 0;; ++hop) {
    const auto where = Crack(url);
    if (!where || !Allowed(*where)) return fail(hop == 0 ? FetchFailure::AddressRefused : FetchFailure::RedirectRefused);
    const DWORD connectMs = Milliseconds(limits.connectTimeout);
    const DWORD leftMs = Milliseconds(deadline - Clock::now());
    Api().setTimeouts(session.get(), static_cast<int>(std::min(connectMs, leftMs)),
                      static_cast<int>(std::min(connectMs, leftMs)), static_cast<int>(leftMs),
                      static_cast<int>(leftMs));
    const Handle connection(Api().connect(session.get(), where->host.c_str(), where->port, 0));
    if (connection.get() == nullptr) return fail(FailureOf(GetLastError()), GetLastError());
    const Handle request(Api().openRequest(connection.get(), L"GET", where->path.c_str(), nullptr,
                                           WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                           where->secure ? WINHTTP_FLAG_SECURE : 0));
    if (request.get() == nullptr) return fail(FailureOf(GetLastError()), GetLastError());
    DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
    Api().setOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects, sizeof noRedirects);
    // Waiting for the answer's head has a limit of its own, apart from each read's.
    DWORD answerMs = leftMs;
    Api().setOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &answerMs, sizeof answerMs);
    bool certificateRefused = false;
    Api().setStatusCallback(request.get(), OnStatus, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0);
    if (!Api().sendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                           reinterpret_cast<DWORD_PTR>(&certificateRefused)) ||
        !Api().receiveResponse(request.get(), nullptr)) {
      const DWORD code = GetLastError();
      return fail(certificateRefused ? FetchFailure::CertificateRefused : FailureOf(code), code);
    }
    const DWORD status = NumberHeader(request.get(), WINHTTP_QUERY_STATUS_CODE).value_or(0);
    if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
      const auto next = Follow(*where, TextHeader(request.get(), WINHTTP_QUERY_LOCATION));
      if (!next || hop + 1 > kMaxRedirects) return fail(FetchFailure::RedirectRefused);
      url = *next;
      continue;
    }
    if (status != 200) {
      error.httpStatus = static_cast<int>(status);
      return fail(FetchFailure::HttpStatus);
    }
    const auto announced = NumberHeader(request.get(), WINHTTP_QUERY_CONTENT_LENGTH);
    if (announced && *announced > limits.maxBytes) return fail(FetchFailure::TooLarge);
    std::uint8_t buffer[16384];
    for (;;) {
      if (Clock::now() >= deadline) return fail(FetchFailure::TimedOut);
      // The total limit holds across reads: each may wait only for what is left of it.
      DWORD left = Milliseconds(deadline - Clock::now());
      Api().setOption(request.get(), WINHTTP_OPTION_RECEIVE_TIMEOUT, &left, sizeof left);
      DWORD got = 0;
      if (!Api().readData(request.get(), buffer, sizeof buffer, &got)) {
        const DWORD code = GetLastError();
        return fail(FailureOf(code), code);
      }
      if (got == 0) break;
      if (result.bytes.size() + got > limits.maxBytes) return fail(FetchFailure::TooLarge);
      result.bytes.insert(result.bytes.end(), buffer, buffer + got);
    }
    if (announced && result.bytes.size() != *announced) return fail(FetchFailure::Interrupted);
    return result;
  }
}

}  // namespace korvane
