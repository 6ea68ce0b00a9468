// Update files around the image store's limit of 262144 bytes: the input's bytes are
// repeated up to a length near twice the limit in characters, so that the pair that
// fills the store, the one past it, a dropped odd character, line ends and Ctrl-Z all
// fall near the boundary. Such a file is either decoded whole or refused whole, through
// memory and through LoadUpdateFile alike; the store is never written past its end.
//
// Input: flags (1 byte), a 16-bit length choice, a 16-bit failure position, then the
// bytes to repeat.
//   length: twice the store plus (choice % 64) - 32 characters
//   flag 0x02: the memory source fails at 2 * 262144 - 32 + (position % 64)
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/update_file_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  using namespace korvane::testing;
  static const auto image = std::make_unique<FirmwareImage>();
  static MemoryFile memoryFile;

  FuzzInput input(data, size);
  const std::uint8_t flags = input.Byte();
  const std::uint16_t lengthChoice = input.Word();
  const std::uint16_t failChoice = input.Word();
  const auto pattern = input.Take(64);
  if (pattern.empty()) return 0;

  const std::size_t target = 2 * kStorePairs + lengthChoice % 64 - 32;
  std::vector<std::uint8_t> file;
  file.reserve(target);
  while (file.size() < target) file.push_back(pattern[file.size() % pattern.size()]);
  const std::size_t failAt = (flags & 0x02) != 0 ? 2 * kStorePairs - 32 + failChoice % 64 : kNoFailure;

  {
    MemorySource source(file, failAt);
    const ImageReadResult got = ReadFirmwareImage(source, *image);
    CheckImage(*image, got, Decode(file, failAt));
  }
  {
    memoryFile.Fill(file);
    const UpdateFile loaded = LoadUpdateFile(memoryFile.path());
    FUZZ_CHECK(loaded.readWhole && loaded.bytes == file);
    const ImageReadResult got =
        loaded.check.refusal == FileRefusal::TooLarge ? ImageReadResult::TooLarge : ImageReadResult::Ok;
    CheckImage(*loaded.image, got, Decode(TextMode(file), kNoFailure));
  }
  return 0;
}
