/*
 * Checks the conversions between UTF-8 and UTF-16 against tables of literal inputs and results,
 * then both together in a round trip. A failing row prints its name and the loop goes on to the
 * next.
 */
#include "util/utf.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane::testing {
namespace {

struct FromCase {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

// Whatever is wrong in the bytes costs one U+FFFD and never the character after it.
TEST(FromUtf8, ConvertsAndReplacesEachBadStretch) {
  // Literals are split, as in "\xE2" "a", because a hex escape would swallow a following a or b as
  // another digit. A bad sequence gives one U+FFFD however long it is: F0 82 82 AC would decode to
  // 20AC, which fits in three bytes, and F4 90 80 80 to 110000, one past the last code point.
  const FromCase cases[] = {
      {"ascii", "COM3", u"COM3"},
      {"two_three_and_four_bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x94\x8B", u"é€\U0001F50B"},
      {"empty", "", u""},
      {"truncated_three_byte_before_ascii", "\xE2" "a", u"\uFFFD" "a"},
      {"truncated_three_byte_with_one_trail", "\xE2\x82" "a", u"\uFFFD" "a"},
      {"truncated_four_byte_before_ascii", "\xF0\x9F" "b", u"\uFFFD" "b"},
      {"truncated_at_the_end", "ab\xE2\x82", u"ab\uFFFD"},
      {"lone_continuation_byte", "a\x80" "b", u"a\uFFFD" "b"},
      {"byte_that_starts_nothing", "\xFF" "a", u"\uFFFD" "a"},
      {"overlong_nul", "\xC0\x80" "a", u"\uFFFD" "a"},
      {"overlong_slash", "\xE0\x80\xAF", u"\uFFFD"},
      {"overlong_four_byte", "\xF0\x82\x82\xAC", u"\uFFFD"},
      {"encoded_lead_surrogate", "\xED\xA0\x80" "x", u"\uFFFD" "x"},
      {"encoded_trail_surrogate", "\xED\xBF\xBF", u"\uFFFD"},
      {"past_the_last_code_point", "\xF4\x90\x80\x80", u"\uFFFD"},
      {"largest_code_point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"two_bad_stretches", "\xE2" "a\xC0\x80" "b", u"\uFFFD" "a\uFFFD" "b"},
  };
  for (const FromCase& c : cases) EXPECT_EQ(FromUtf8(c.utf8), c.utf16) << c.name;
}

struct ToCase {
  const char* name;
  std::u16string utf16;
  std::string utf8;
};

TEST(ToUtf8, ConvertsPairsAndReplacesLoneSurrogates) {
  const ToCase cases[] = {
      {"ascii", u"V 1.05-C", "V 1.05-C"},
      {"bmp", u"关于", "\xE5\x85\xB3\xE4\xBA\x8E"},
      {"pair", u"\U0001F50B", "\xF0\x9F\x94\x8B"},
      {"lone_lead_before_ascii", std::u16string{0xD83D, u'a'}, "\xEF\xBF\xBD" "a"},
      {"lone_lead_at_the_end", std::u16string{u'a', 0xD83D}, "a\xEF\xBF\xBD"},
      {"lone_trail", std::u16string{0xDD0B, u'a'}, "\xEF\xBF\xBD" "a"},
      {"trail_before_lead", std::u16string{0xDD0B, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const ToCase& c : cases) EXPECT_EQ(ToUtf8(c.utf16), c.utf8) << c.name;
}

// This holds only for well-formed text, since a lone surrogate would come back as U+FFFD. The
// sample has characters of one to four bytes and a genuine U+FFFD, which must pass unchanged.
TEST(Utf, EveryValidTextSurvivesTheRoundTrip) {
  const std::u16string text = u"Korvane \u00E9\u20AC \U0001F50B \uFFFD end";
  EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
}

}  // namespace
}  // namespace korvane::testing
