// Which web addresses may be fetched at all, decided on the scheme and host as the
// platform's own URL parser (libcurl's, WinHTTP's) took them apart, so that the rule and
// the connection never disagree about the host: https:// anywhere, plain http:// only
// to this computer (the tests' server), nothing else.
#pragma once

#include <string_view>

namespace korvane {

// 127.0.0.1, ::1 (with or without brackets) or localhost, in any case.
bool IsLoopbackHost(std::string_view host);

// True for https with any host and for http with a loopback host. The scheme in any case.
bool IsAllowedAddress(std::string_view scheme, std::string_view host);

}  // namespace korvane
