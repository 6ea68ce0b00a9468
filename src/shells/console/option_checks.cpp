/*
 * Builds the CLI11 validators for option values. Each wraps a lambda that returns an empty string
 * to accept the value, or the words of the refusal, which CLI11 reports as a parse error. The
 * second argument is the short description of the value for the help text. The lambdas capture by
 * copy, because they run at parsing, after the function that made them has returned.
 */
#include "shells/console/option_checks.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "image/sha256.h"

namespace korvane {
namespace {

// What was given, quoted so that an empty or spaced value shows.
std::string Given(const std::string& text) { return "\"" + text + "\""; }

// %g drops trailing zeros and keeps six significant digits: 86400 gives "86400", but 1000000 would
// give "1e+06".
std::string FormatNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

CLI::Validator Seconds(double most) {
  return CLI::Validator(
      [most](std::string& text) -> std::string {
        char* end = nullptr;
        // strtod sets errno on a range error but never clears it, so an older error would
        // otherwise refuse a good number.
        errno = 0;
        const double value = std::strtod(text.c_str(), &end);
        // The whole text must be used up: "5s" stops at the "s" and is refused. isfinite turns
        // away "inf" and "nan", which strtod accepts.
        const bool number = !text.empty() && end != nullptr && *end == '\0' && errno == 0 && std::isfinite(value);
        if (number && value >= 0 && value <= most) return {};
        return "a number of seconds from 0 to " + FormatNumber(most) + ", not " + Given(text);
      },
      "SECONDS (0 to " + FormatNumber(most) + ")");
}

// Only the pointer `things` is kept, so the text must outlive the validator, as a string literal
// does.
CLI::Validator CountOf(const char* things) {
  return CLI::Validator(
      [things](std::string& text) -> std::string {
        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll(text.c_str(), &end, 10);
        const bool whole = !text.empty() && end != nullptr && *end == '\0' && errno == 0;
        // The upper bound lets an accepted value fit an int: 2147483647 passes where int has 32
        // bits, 2147483648 does not.
        if (whole && value >= 1 && value <= INT_MAX) return {};
        return std::string("a whole number of ") + things + ", 1 or more, not " + Given(text);
      },
      "N (1 or more)");
}

CLI::Validator Sha256Digest() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (ParseSha256(text)) return {};
        return "the update file's SHA-256 digest, 64 hexadecimal digits, not " + Given(text);
      },
      "HEX (64 digits)");
}

CLI::Validator ExistingFolderFor(const char* what) {
  return CLI::Validator(
      [what](std::string& text) -> std::string {
        // Given in UTF-8 on every platform.
        const std::filesystem::path folder(std::u8string(text.begin(), text.end()));
        // With an error code the filesystem calls report failure instead of throwing, so an
        // unreadable path ends as a refusal too.
        std::error_code ec;
        if (std::filesystem::is_directory(folder, ec)) return {};
        return std::string("a folder that exists, for ") + what + "; " + Given(text) +
               (std::filesystem::exists(folder, ec) ? " is not a folder" : " does not exist");
      },
      "DIR");
}

}  // namespace korvane
