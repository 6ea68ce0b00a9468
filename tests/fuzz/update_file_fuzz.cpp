// The update file reader and the block chain walk, fed arbitrary bytes.
//
// Each input is read twice: through a character source over memory (optionally failing
// part-way, as a read error would) and as a real file through LoadUpdateFile (the file
// lives in a memfd). Both results are compared with the model in update_file_model.h, so
// a wrong byte, a wrong length or a file refused that should pass count as findings, not
// only crashes. A decoded image's block chain is walked and checked, and BlockFits is
// asked about absurd offsets. Files past the image store's limit have their own target,
// update_file_limit, since each of them costs some hundred small ones.
//
// Input: flags (1 byte), a 16-bit failure position, then the file's bytes.
//   flag 0x02: the memory source fails at the failure position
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
  const std::uint16_t failParameter = input.Word();
  const auto rest = input.Rest();
  const std::vector<std::uint8_t> file(rest.begin(), rest.end());
  const std::size_t failAt = (flags & 0x02) != 0 ? failParameter : kNoFailure;

  // Characters handed over as they are (a source that has done its own translation).
  {
    MemorySource source(file, failAt);
    const ImageReadResult got = ReadFirmwareImage(source, *image);
    CheckImage(*image, got, Decode(file, failAt));
    if (got == ImageReadResult::Ok) {
      CheckChain(*image);
      FuzzInput probes(rest.data(), rest.size());
      CheckFitsAnywhere(*image, probes);
    }
  }

  // The same bytes as a file on disk, translated by the reader's text-mode rules.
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
