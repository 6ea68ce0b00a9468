/*
 * Converts both ways without throwing on malformed text: ToUtf8 pairs the surrogates itself, while
 * FromUtf8 repairs the bytes first and converts the result.
 */
#include "util/utf.h"

#include <iterator>

#include <utf8.h>

namespace korvane {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsLeadSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsTrailSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  auto into = std::back_inserter(out);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (IsLeadSurrogate(c) && i + 1 < text.size() && IsTrailSurrogate(text[i + 1])) {
      // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (IsLeadSurrogate(c) || IsTrailSurrogate(c)) {
      // utf8::append throws on a surrogate value, so it must be replaced first.
      c = kReplacement;
    }
    into = utf8::append(static_cast<std::uint32_t>(c), into);
  }
  return out;
}

std::u16string FromUtf8(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid),
                        static_cast<std::uint32_t>(kReplacement));
  std::u16string out;
  out.reserve(valid.size());
  // utf8to16 throws on malformed input, so it reads the repaired copy.
  utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(out));
  return out;
}

}  // namespace korvane
