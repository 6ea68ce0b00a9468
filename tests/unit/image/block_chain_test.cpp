/*
 * Checks how an image is divided into blocks, each led by a two-byte length that does not count
 * itself. BlockSize reads that length, BlockFits asks whether a whole block lies within the image,
 * and WalkBlockChain goes from block to block until it reaches the image's length or a block that
 * does not fit. The images are built by hand from short byte lists, so each expected offset can be
 * worked out from the bytes.
 */
#include "image/block_chain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvane::testing {
namespace {

// The bytes must fit the image's fixed store, as std::copy does not check. Only length tells where
// the image ends; the store goes on behind it.
std::unique_ptr<FirmwareImage> ImageOf(const std::vector<std::uint8_t>& bytes) {
  auto image = std::make_unique<FirmwareImage>();
  std::copy(bytes.begin(), bytes.end(), image->data.begin());
  image->length = static_cast<std::int32_t>(bytes.size());
  return image;
}

TEST(BlockSize, IsTheBigEndianLengthPlusTwo) {
  struct Case {
    std::uint8_t high, low;
    std::int32_t size;
  };
  // 0x0103 is 259, plus 2 gives 261. The sizes from 0x8000 up would come out wrong if the length
  // were held in a signed 16-bit number.
  for (const Case& c : {Case{0x01, 0x03, 261}, Case{0x00, 0x00, 2}, Case{0x80, 0x00, 32770},
                        Case{0x00, 0xFF, 257}, Case{0xFF, 0xFF, 65537}}) {
    // Offset 3 shows the bytes are taken at the offset, not at the start.
    const auto image = ImageOf({0x55, 0x55, 0x55, c.high, c.low});
    EXPECT_EQ(BlockSize(*image, 3), c.size) << int(c.high) << " " << int(c.low);
  }
}

struct ChainCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::vector<std::pair<std::int32_t, std::int32_t>> blocks;  // offset, size
  std::int32_t offendingOffset;  // -1 when the chain ends exactly at the image's length
};

class ChainTest : public ::testing::TestWithParam<ChainCase> {};

// Blocks before the offending one are still listed. In overrun_in_the_middle the block at 2 has
// length 5 and so needs 7 bytes, up to 9, but the image ends at 7: the block at 0 stays and 2 is
// reported.
TEST_P(ChainTest, WalksTheBlocksThatFit) {
  const ChainCase& c = GetParam();
  const auto image = ImageOf(c.bytes);
  const BlockChain chain = WalkBlockChain(*image);
  std::vector<std::pair<std::int32_t, std::int32_t>> blocks;
  for (const Block& b : chain.blocks) blocks.emplace_back(b.offset, b.size);
  EXPECT_EQ(blocks, c.blocks);
  EXPECT_EQ(chain.endsAtLength, c.offendingOffset < 0);
  EXPECT_EQ(chain.offendingOffset, c.offendingOffset);
}

INSTANTIATE_TEST_SUITE_P(
    UpdateFile, ChainTest,
    ::testing::Values(
        ChainCase{"empty", {}, {}, -1},
        ChainCase{"one_block", {0x00, 0x02, 0xAB, 0xCD}, {{0, 4}}, -1},
        ChainCase{"empty_block_then_one_byte_block", {0x00, 0x00, 0x00, 0x01, 0x55},
                  {{0, 2}, {2, 3}}, -1},
        ChainCase{"overrun_at_first_block", {0x01, 0x03}, {}, 0},
        ChainCase{"overrun_in_the_middle", {0x00, 0x00, 0x00, 0x05, 0x11, 0x00, 0x00}, {{0, 2}}, 2},
        ChainCase{"overrun_at_last_block", {0x00, 0x00, 0x00, 0x01, 0xAA, 0x00, 0x02, 0xBB},
                  {{0, 2}, {2, 3}}, 5},
        ChainCase{"single_leftover_byte", {0x00, 0x00, 0x07}, {{0, 2}}, 2},
        ChainCase{"single_byte_image", {0x00}, {}, 0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(BlockChain, LargestBlockFillsItsImage) {
  // 65537 is the largest size two length bytes can give: 0xFFFF + 2.
  std::vector<std::uint8_t> bytes(65537, 0x5A);
  bytes[0] = 0xFF;
  bytes[1] = 0xFF;
  auto image = ImageOf(bytes);
  BlockChain chain = WalkBlockChain(*image);
  ASSERT_EQ(chain.blocks.size(), 1u);
  EXPECT_EQ(chain.blocks[0].size, 65537);
  EXPECT_TRUE(chain.endsAtLength);

  image->length -= 1;  // one byte short: the block would reach past the image
  chain = WalkBlockChain(*image);
  EXPECT_TRUE(chain.blocks.empty());
  EXPECT_EQ(chain.offendingOffset, 0);
}

TEST(BlockChain, NoBlockFitsOutsideTheImage) {
  const auto image = ImageOf({0x00, 0x00});
  EXPECT_TRUE(BlockFits(*image, 0));
  EXPECT_FALSE(BlockFits(*image, -1));
  // Only one byte of the image is left at offset 1, too few for a length, and none at offset 2.
  EXPECT_FALSE(BlockFits(*image, 1));
  EXPECT_FALSE(BlockFits(*image, 2));
}

}  // namespace
}  // namespace korvane::testing
