#include "image/block_chain.h"

namespace korvane {

bool BlockFits(const FirmwareImage& image, std::int32_t offset) {
  // Compared against length - 2 (never below -2), so no offset can overflow the test.
  if (offset < 0 || offset > image.length - 2) return false;
  return BlockSize(image, offset) <= image.length - offset;
}

BlockChain WalkBlockChain(const FirmwareImage& image) {
  BlockChain chain;
  std::int32_t offset = 0;
  while (offset < image.length) {
    if (!BlockFits(image, offset)) {
      chain.endsAtLength = false;
      chain.offendingOffset = offset;
      return chain;
    }
    const std::int32_t size = BlockSize(image, offset);
    chain.blocks.push_back({offset, size});
    offset += size;
  }
  return chain;
}

}  // namespace korvane
