#include "image/firmware_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvane::testing {
namespace {

// Characters as a text stream would deliver them; optionally fails after `failAfter`
// characters, as a disk that stops answering in the middle of the file.
class StringSource final : public CharSource {
 public:
  explicit StringSource(std::string text, std::size_t failAfter = std::string::npos)
      : text_(std::move(text)), failAfter_(failAfter) {}
  std::size_t Read(char* destination, std::size_t count) override {
    std::size_t n = 0;
    while (n < count && at_ < text_.size()) {
      if (at_ == failAfter_) {
        failed_ = true;
        break;
      }
      destination[n++] = text_[at_++];
    }
    return n;
  }
  bool Failed() const override { return failed_; }

 private:
  std::string text_;
  std::size_t failAfter_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

std::vector<std::uint8_t> Bytes(const FirmwareImage& image) {
  return {image.data.begin(), image.data.begin() + image.length};
}

struct DecodeCase {
  const char* name;
  std::string text;  // as delivered after text-mode translation
  std::vector<std::uint8_t> bytes;
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, GivesTheImage) {
  const DecodeCase& c = GetParam();
  auto image = std::make_unique<FirmwareImage>();
  image->length = 77;  // left over from an earlier read: must be reset
  StringSource source(c.text);
  ASSERT_EQ(ReadFirmwareImage(source, *image), ImageReadResult::Ok);
  EXPECT_EQ(Bytes(*image), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    UpdateFile, DecodeTest,
    ::testing::Values(
        DecodeCase{"pairs", "0103", {0x01, 0x03}},
        DecodeCase{"every_digit", "0123456789ABCDEF", {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
        DecodeCase{"empty", "", {}},
        DecodeCase{"one_character", "F", {}},
        DecodeCase{"odd_length_drops_last", "00011", {0x00, 0x01}},
        DecodeCase{"trailing_line_end", "0002ABCD\n", {0x00, 0x02, 0xAB, 0xCD}},
        DecodeCase{"lower_case_is_not_a_digit", "ff0fF0", {0x00, 0x00, 0xF0}},
        DecodeCase{"line_end_between_pairs_shifts", "0A\n0B0C", {0x0A, 0x00, 0xB0}},
        DecodeCase{"non_digits_count_as_zero", ":@G 1\r\x80\xFF", {0x00, 0x00, 0x10, 0x00}},
        DecodeCase{"lone_cr_is_a_character", "1\r2", {0x10}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(HexDigitValue, OnlyDigitsAndUpperCaseLettersHaveValues) {
  for (int c = 0; c < 256; ++c) {
    int expected = 0;
    if (c >= '0' && c <= '9') expected = c - '0';
    if (c >= 'A' && c <= 'F') expected = c - 'A' + 10;
    EXPECT_EQ(HexDigitValue(static_cast<char>(c)), expected) << "byte " << c;
  }
}

// The store is fixed in size; the image sits right before memory the reader must not touch.
TEST(UpdateFileSize, FullStoreIsAcceptedOneMorePairIsRefusedWhole) {
  // Ends in a pair of its own, so the last byte of the store shows where the last pair went.
  const std::string full = std::string(2 * static_cast<std::size_t>(kImageCapacity) - 2, 'A') + "5C";
  struct Case {
    std::string text;
    ImageReadResult result;
    std::int32_t length;
  };
  const Case cases[] = {
      {full, ImageReadResult::Ok, kImageCapacity},
      {full + "\n", ImageReadResult::Ok, kImageCapacity},       // one line end after the last pair
      {full + "B", ImageReadResult::Ok, kImageCapacity},        // a single leftover character
      {full + "BB", ImageReadResult::TooLarge, 0},              // one pair too many
      {full + full, ImageReadResult::TooLarge, 0},
  };
  for (const Case& c : cases) {
    auto image = std::make_unique<FirmwareImage>();
    StringSource source(c.text);
    EXPECT_EQ(ReadFirmwareImage(source, *image), c.result) << c.text.size();
    EXPECT_EQ(image->length, c.length) << c.text.size();
    EXPECT_EQ(image->data.back(), 0x5C) << c.text.size();
  }
}

TEST(UpdateFileSize, ReadErrorInTheMiddleIsReported) {
  for (std::size_t failAfter : {std::size_t{0}, std::size_t{3}, std::size_t{4}}) {
    auto image = std::make_unique<FirmwareImage>();
    StringSource source("01020304", failAfter);
    EXPECT_EQ(ReadFirmwareImage(source, *image), ImageReadResult::ReadError) << failAfter;
    EXPECT_EQ(image->length, 0) << failAfter;
  }
}

}  // namespace
}  // namespace korvane::testing
