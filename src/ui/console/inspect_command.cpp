/*
 * Decodes an update file without any charger, walks its chain of blocks and prints the length, the
 * blocks and whether the chain ends exactly at the length, with a hex dump on request.
 */
#include "ui/console/inspect_command.h"

#include <memory>

#include "image/block_chain.h"
#include "image/firmware_image.h"
#include "image/text_file_source.h"
#include "ui/console/exit_codes.h"

namespace korvane {
namespace {

void PrintHex(const FirmwareImage& image, std::FILE* out) {
  // Sixteen bytes go on a row and the last row may be shorter: a length of 20 gives row 000000
  // with 16 bytes and row 000010 with 4. A length of 0 prints nothing.
  for (std::int32_t at = 0; at < image.length; at += 16) {
    std::fprintf(out, "%06x ", static_cast<unsigned>(at));
    for (std::int32_t i = at; i < at + 16 && i < image.length; ++i) {
      std::fprintf(out, " %02x", image.data[static_cast<std::size_t>(i)]);
    }
    std::fputc('\n', out);
  }
}

}  // namespace

int InspectUpdateFile(const std::filesystem::path& file, bool hex, std::FILE* out, std::FILE* err) {
  TextFileSource source(file);
  if (!source.IsOpen()) {
    std::fprintf(err, "Cannot open %s\n", file.string().c_str());
    return kExitBadFile;
  }
  auto image = std::make_unique<FirmwareImage>();
  // Only Ok goes on to the report; the other results print their reason and return kExitBadFile,
  // which keeps an unreadable file apart from one whose blocks do not fit.
  switch (ReadFirmwareImage(source, *image)) {
    case ImageReadResult::Ok:
      break;
    case ImageReadResult::TooLarge:
      std::fprintf(err, "%s is refused: it holds more than %d bytes\n", file.string().c_str(),
                   kImageCapacity);
      return kExitBadFile;
    case ImageReadResult::ReadError:
      std::fprintf(err, "Reading %s failed\n", file.string().c_str());
      return kExitBadFile;
  }

  const BlockChain chain = WalkBlockChain(*image);
  std::fprintf(out, "length: %d bytes\nblocks: %zu\n", image->length, chain.blocks.size());
  for (const Block& block : chain.blocks) {
    std::fprintf(out, "  offset %d size %d\n", block.offset, block.size);
  }
  if (chain.endsAtLength) {
    std::fprintf(out, "chain: ends exactly at the length\n");
  } else {
    std::fprintf(out, "chain: broken: the block at offset %d reaches past the end (length %d)\n",
                 chain.offendingOffset, image->length);
  }
  if (hex) PrintHex(*image, out);
  // A broken chain still gets its block list and dump, and shows in the exit code only here.
  return chain.endsAtLength ? kExitSuccess : kExitFailed;
}

}  // namespace korvane
