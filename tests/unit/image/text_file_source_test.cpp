#include "image/text_file_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "image/block_chain.h"
#include "image/firmware_image.h"
#include "support/temp_dir.h"

namespace korvane::testing {
namespace {

namespace fs = std::filesystem;

// A private folder of real files, removed afterwards.
class TextFileSourceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.Ready()); }
  fs::path Write(const std::string& bytes) {
    return dir_.Write("update" + std::to_string(files_++) + ".tp", bytes);
  }
  // Everything the source delivers, asking for `chunk` characters at a time.
  static std::string Drain(TextFileSource& source, std::size_t chunk) {
    std::string out;
    std::string buffer(chunk, '\0');
    for (;;) {
      const std::size_t n = source.Read(buffer.data(), chunk);
      out.append(buffer, 0, n);
      if (n < chunk) return out;
    }
  }

  TempDir dir_{"korvane-tp"};
  int files_ = 0;
};

TEST_F(TextFileSourceTest, TextModeRulesAreTheSameEverywhere) {
  struct Case {
    std::string stored;
    std::string delivered;
  };
  const Case cases[] = {
      {"0002ABCD\r\n", "0002ABCD\n"},
      {"0A\r\n0B0C", "0A\n0B0C"},
      {"1\r2", "1\r2"},          // a lone CR is kept
      {"12\r", "12\r"},          // also at the very end
      {"\r\r\n", "\r\n"},        // only the CR right before LF goes
      {"\n\r", "\n\r"},
      {"0A\x1A" "0B", "0A"},     // Ctrl-Z ends the input
      {"0A\r\x1A" "0B", "0A\r"},
      {"\x1A", ""},
      {"", ""},
      {std::string("A\0B", 3), std::string("A\0B", 3)},
      {"\x80\xFF\x1B", "\x80\xFF\x1B"},
  };
  for (const Case& c : cases) {
    // One character at a time puts the CR look-ahead across reads; larger chunks within one.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{64}}) {
      TextFileSource source(Write(c.stored));
      ASSERT_TRUE(source.IsOpen());
      EXPECT_EQ(Drain(source, chunk), c.delivered) << "chunk " << chunk << ", stored " << c.stored;
      EXPECT_FALSE(source.Failed());
    }
  }
}

TEST_F(TextFileSourceTest, UpdateFileWithLineEndDecodesToOneWellFormedBlock) {
  for (const char* stored : {"0002ABCD\r\n", "0002ABCD\n", "0002ABCD"}) {
    TextFileSource source(Write(stored));
    auto image = std::make_unique<FirmwareImage>();
    ASSERT_EQ(ReadFirmwareImage(source, *image), ImageReadResult::Ok) << stored;
    ASSERT_EQ(image->length, 4) << stored;
    EXPECT_EQ(image->data[2], 0xAB);
    EXPECT_EQ(image->data[3], 0xCD);
    const BlockChain chain = WalkBlockChain(*image);
    EXPECT_TRUE(chain.endsAtLength) << stored;
    ASSERT_EQ(chain.blocks.size(), 1u);
    EXPECT_EQ(chain.blocks[0].size, 4);
  }
}

TEST_F(TextFileSourceTest, MissingFileDoesNotOpen) {
  TextFileSource source(dir_ / "absent.tp");
  EXPECT_FALSE(source.IsOpen());
  EXPECT_EQ(source.Status(), FileOpenStatus::CannotOpen);
}

// A file that opens as a plain file but whose reads fail (Linux keeps one at hand): the
// image is refused rather than taken as an empty update.
TEST_F(TextFileSourceTest, FailedReadIsReportedNotTakenAsTheEnd) {
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no file on this platform fails its reads";
  TextFileSource source("/proc/self/mem");
  ASSERT_TRUE(source.IsOpen());
  auto image = std::make_unique<FirmwareImage>();
  EXPECT_EQ(ReadFirmwareImage(source, *image), ImageReadResult::ReadError);
  EXPECT_TRUE(source.Failed());
  EXPECT_EQ(image->length, 0);
}

// Only a plain file is read: a folder is turned away by the kind of what was opened.
TEST_F(TextFileSourceTest, FolderIsNotAFile) {
  TextFileSource source(dir_.path());
  EXPECT_FALSE(source.IsOpen());
  EXPECT_EQ(source.Status(), FileOpenStatus::NotRegularFile);
}

TEST_F(TextFileSourceTest, NothingIsDeliveredAfterClose) {
  TextFileSource source(Write("0102"));
  source.Close();
  EXPECT_FALSE(source.IsOpen());
  char pair[2];
  EXPECT_EQ(source.Read(pair, 2), 0u);
}

}  // namespace
}  // namespace korvane::testing
