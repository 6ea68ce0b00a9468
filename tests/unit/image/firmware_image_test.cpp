#include "image/firmware_image.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace korvane {
namespace {

class StringSource final : public CharSource {
 public:
  explicit StringSource(std::string text) : text_(std::move(text)) {}
  std::size_t Read(char* destination, std::size_t count) override {
    std::size_t n = 0;
    while (n < count && at_ < text_.size()) destination[n++] = text_[at_++];
    return n;
  }
  bool Failed() const override { return false; }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

TEST(FirmwareImage, DecodesPairs) {
  auto image = std::make_unique<FirmwareImage>();
  StringSource source("0103");
  ASSERT_EQ(ReadFirmwareImage(source, *image), ImageReadResult::Ok);
  ASSERT_EQ(image->length, 2);
  EXPECT_EQ(BlockSize(*image, 0), 261);
}

}  // namespace
}  // namespace korvane
