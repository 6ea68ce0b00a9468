// Walks the length-prefixed blocks of an image.
#pragma once

#include <cstdint>
#include <vector>

#include "image/firmware_image.h"

namespace korvane {

struct Block {
  std::int32_t offset;
  std::int32_t size;  // length field + 2
};

struct BlockChain {
  std::vector<Block> blocks;       // the blocks that lie wholly inside the image
  bool endsAtLength = true;        // the last block ends exactly at image.length
  std::int32_t offendingOffset = -1;  // start of the block that does not fit, when !endsAtLength
};

// True when a block can start at `offset` and lies wholly inside the image.
bool BlockFits(const FirmwareImage& image, std::int32_t offset);

BlockChain WalkBlockChain(const FirmwareImage& image);

}  // namespace korvane
