#include "catalog/version_spelling.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(CatalogVersion, ReadsOnlyTheSpellingTheChargerShows) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"1.06-C", true}, {"1.06", true},    {"0.00", true},    {"255.255-Z", true}, {"12.100", true},
      {"1.6", false},   {"01.06", false},  {"1.006", false},  {"1.06-c", false},   {"1.06C", false},
      {"1.06-", false}, {"1.06-CC", false}, {"256.00", false}, {"1.256", false},   {"V 1.06-C", false},
      {"", false},      {"1", false},      {".06", false},    {"1.06 ", false},    {"-1.06", false},
  };
  for (const Case& c : cases) {
    const auto version = ParseCatalogVersion(c.text);
    EXPECT_EQ(version.has_value(), c.valid) << c.text;
    if (version) {
      EXPECT_EQ(CatalogVersionText(*version), c.text);
    }
  }
  EXPECT_EQ(ParseCatalogVersion("1.06-C"), (FirmwareVersion{1, 6, 2}));
}

TEST(CatalogVersion, OrdersMajorThenMinorThenLetterWithNoLetterFirst) {
  const char* ascending[] = {"0.99-Z", "1.05", "1.05-A", "1.05-B", "1.05-Z", "1.06", "1.06-A", "1.10", "2.00"};
  for (std::size_t i = 1; i < std::size(ascending); ++i) {
    const FirmwareVersion older = *ParseCatalogVersion(ascending[i - 1]);
    const FirmwareVersion newer = *ParseCatalogVersion(ascending[i]);
    EXPECT_TRUE(IsNewer(newer, older)) << ascending[i] << " > " << ascending[i - 1];
    EXPECT_FALSE(IsNewer(older, newer)) << ascending[i - 1] << " < " << ascending[i];
  }
  EXPECT_EQ(CompareVersions(*ParseCatalogVersion("1.06-C"), *ParseCatalogVersion("1.06-C")),
            std::strong_ordering::equal);
}

// The catalogue writes a version as the window shows the charger's reply, without "V ",
// for every kind of reply: so a version read from the charger and one read from the
// catalogue compare equal exactly when the texts agree.
TEST(CatalogVersion, IsTheWindowsVersionTextWithoutItsV) {
  for (int major : {0, 1, 9, 10, 255}) {
    for (int minor : {0, 6, 10, 99, 100, 255}) {
      for (int letter : {0, 2, 25, 26, 200, 255}) {
        const std::array<std::uint8_t, 7> reply{0xD7, 0, static_cast<std::uint8_t>(major),
                                                static_cast<std::uint8_t>(minor),
                                                static_cast<std::uint8_t>(letter), 0, 0};
        const FirmwareVersion version = FirmwareVersion::FromReply(reply);
        EXPECT_EQ("V " + CatalogVersionText(version), version.Text());
        EXPECT_EQ(ParseCatalogVersion(CatalogVersionText(version)), version) << version.Text();
      }
    }
  }
}

}  // namespace
}  // namespace korvane
