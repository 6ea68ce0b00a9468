/*
 * Decides whether an address may be fetched by exact comparison, after lower-casing copies of the
 * scheme and host.
 */
#include "catalog/address_rule.h"

#include <cctype>
#include <string>

namespace korvane {
namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The cast matters: std::tolower is undefined for negative values, which a byte above 127 can
  // have as a plain char.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

bool IsLoopbackHost(std::string_view host) {
  const std::string name = Lower(host);
  return name == "127.0.0.1" || name == "::1" || name == "[::1]" || name == "localhost";
}

bool IsAllowedAddress(std::string_view scheme, std::string_view host) {
  const std::string lower = Lower(scheme);
  if (lower == "https") return !host.empty();
  return lower == "http" && IsLoopbackHost(host);
}

}  // namespace korvane
