/*
 * Checks that a firmware version agrees across its forms: text, ordered value and the bytes of a
 * version reply. Parse accepts one spelling for a version, so Text must give back exactly what was
 * parsed. The last test feeds the same reply to FirmwareVersion and to VersionText and expects
 * equal wording.
 */
#include "catalog/firmware_version.h"

#include <gtest/gtest.h>

#include "protocol/version_text.h"
#include "util/utf.h"

namespace korvane {
namespace {

TEST(FirmwareVersion, ReadsOnlyTheSpellingTheChargerShows) {
  struct Case {
    const char* text;
    bool valid;
  };
  // The minor number has at least two digits, with a zero only to fill them: 1.06 and 12.100 pass,
  // 1.6 and 1.006 do not. Both numbers end at 255, the most a byte can hold.
  const Case cases[] = {
      {"1.06-C", true}, {"1.06", true},    {"0.00", true},    {"255.255-Z", true}, {"12.100", true},
      {"1.6", false},   {"01.06", false},  {"1.006", false},  {"1.06-c", false},   {"1.06C", false},
      {"1.06-", false}, {"1.06-CC", false}, {"256.00", false}, {"1.256", false},   {"V 1.06-C", false},
      {"", false},      {"1", false},      {".06", false},    {"1.06 ", false},    {"-1.06", false},
  };
  for (const Case& c : cases) {
    const auto version = FirmwareVersion::Parse(c.text);
    EXPECT_EQ(version.has_value(), c.valid) << c.text;
    if (version) {
      EXPECT_EQ(version->Text(), c.text);
    }
  }
}

TEST(FirmwareVersion, OrdersMajorThenMinorThenLetterWithNoLetterFirst) {
  const char* ascending[] = {"0.99-Z", "1.05", "1.05-A", "1.05-B", "1.05-Z", "1.06", "1.06-A", "1.10", "2.00"};
  // Starts at 1 because each version is compared with the one before it.
  for (std::size_t i = 1; i < std::size(ascending); ++i) {
    EXPECT_LT(*FirmwareVersion::Parse(ascending[i - 1]), *FirmwareVersion::Parse(ascending[i]))
        << ascending[i - 1] << " < " << ascending[i];
  }
  EXPECT_EQ(*FirmwareVersion::Parse("1.06-C"), *FirmwareVersion::Parse("1.06-C"));
}

// The catalogue shows a version exactly as the window shows the charger's reply.
TEST(FirmwareVersion, DisplayTextIsTheWindowsVersionText) {
  for (int major : {0, 1, 9, 10, 255}) {
    for (int minor : {0, 6, 10, 99, 100, 255}) {
      // 25 and 26 lie on either side of the point where 26 letters counted from 0 run out.
      for (int letter : {0, 2, 25, 26, 200, 255}) {
        // Bytes 2, 3 and 4 carry major, minor and letter. The casts are needed because brace
        // initialisation refuses to narrow an int to a byte.
        const std::array<std::uint8_t, 7> reply{0xD7, 0, static_cast<std::uint8_t>(major),
                                                static_cast<std::uint8_t>(minor),
                                                static_cast<std::uint8_t>(letter), 0, 0};
        const FirmwareVersion version = FirmwareVersion::FromVersionReply(reply);
        EXPECT_EQ(version.DisplayText(), ToUtf8(VersionText(reply)));
        // Text must stay readable by Parse for letter values past the alphabet too; an empty
        // result compares unequal and fails.
        EXPECT_EQ(FirmwareVersion::Parse(version.Text()), version) << version.Text();
      }
    }
  }
}

}  // namespace
}  // namespace korvane
