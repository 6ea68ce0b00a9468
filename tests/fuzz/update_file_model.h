// What the update file reader must make of a file, written out once more without
// looking at the reader, and the checks the update file fuzz targets share: a character
// source over memory that can fail part-way, the text-mode rules, the decoding, the
// block chain, and a memory file for LoadUpdateFile to open.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "image/block_chain.h"
#include "image/firmware_image.h"
#include "image/update_file.h"

namespace korvane::testing {

inline constexpr std::size_t kNoFailure = std::numeric_limits<std::size_t>::max();
inline constexpr std::size_t kStorePairs = static_cast<std::size_t>(kImageCapacity);

// Characters from memory, as a source after text-mode translation delivers them.
class MemorySource final : public CharSource {
 public:
  MemorySource(const std::vector<std::uint8_t>& chars, std::size_t failAt)
      : chars_(chars), failAt_(failAt) {}
  std::size_t Read(char* destination, std::size_t count) override {
    const std::size_t stop = failAt_ < chars_.size() ? failAt_ : chars_.size();
    std::size_t n = 0;
    while (n < count && at_ < stop) destination[n++] = static_cast<char>(chars_[at_++]);
    if (n < count && at_ == failAt_ && failAt_ < chars_.size()) failed_ = true;
    return n;
  }
  bool Failed() const override { return failed_; }

 private:
  const std::vector<std::uint8_t>& chars_;
  std::size_t failAt_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

// The rules, written out once more without looking at the reader.
inline std::uint8_t DigitValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return 0;
}

inline std::vector<std::uint8_t> TextMode(const std::vector<std::uint8_t>& file) {
  std::vector<std::uint8_t> out;
  out.reserve(file.size());
  for (std::size_t i = 0; i < file.size(); ++i) {
    const std::uint8_t c = file[i];
    if (c == 0x1A) break;
    if (c == 0x0D && i + 1 < file.size() && file[i + 1] == 0x0A) {
      out.push_back(0x0A);
      ++i;
      continue;
    }
    out.push_back(c);
  }
  return out;
}

struct Expected {
  ImageReadResult result = ImageReadResult::Ok;
  std::vector<std::uint8_t> bytes;
};

inline Expected Decode(const std::vector<std::uint8_t>& chars, std::size_t failAt) {
  Expected e;
  const bool fails = failAt < chars.size();
  const std::size_t delivered = fails ? failAt : chars.size();
  const std::size_t pairs = delivered / 2;
  if (pairs > kStorePairs) {
    e.result = ImageReadResult::TooLarge;  // the pair past the store is seen before the failure
    return e;
  }
  if (fails) {
    e.result = ImageReadResult::ReadError;
    return e;
  }
  e.bytes.resize(pairs);
  for (std::size_t i = 0; i < pairs; ++i) {
    e.bytes[i] = static_cast<std::uint8_t>(DigitValue(chars[2 * i]) * 16 + DigitValue(chars[2 * i + 1]));
  }
  return e;
}

inline void CheckImage(const FirmwareImage& image, ImageReadResult got, const Expected& expected) {
  FUZZ_CHECK(image.length >= 0 && image.length <= kImageCapacity);
  FUZZ_CHECK(got == expected.result);
  if (got != ImageReadResult::Ok) return;
  FUZZ_CHECK(static_cast<std::size_t>(image.length) == expected.bytes.size());
  for (std::size_t i = 0; i < expected.bytes.size(); ++i) FUZZ_CHECK(image.data[i] == expected.bytes[i]);
}

// A block fits at `offset` when its two length bytes and its content lie inside the
// image; computed in 64 bits so that no offset can overflow the model.
inline bool ModelFits(const FirmwareImage& image, std::int64_t offset) {
  if (offset < 0 || offset + 2 > image.length) return false;
  const auto at = static_cast<std::size_t>(offset);
  const std::int64_t size = image.data[at] * 256 + image.data[at + 1] + 2;
  return offset + size <= image.length;
}

inline void CheckChain(const FirmwareImage& image) {
  const BlockChain chain = WalkBlockChain(image);
  std::int64_t offset = 0;
  for (const Block& block : chain.blocks) {
    FUZZ_CHECK(block.offset == offset);
    FUZZ_CHECK(ModelFits(image, offset));
    const auto at = static_cast<std::size_t>(offset);
    FUZZ_CHECK(block.size == image.data[at] * 256 + image.data[at + 1] + 2);
    FUZZ_CHECK(BlockSize(image, block.offset) == block.size);
    offset += block.size;
    FUZZ_CHECK(offset <= image.length);
  }
  // The walk stops only at the end of the image or at the first block that does not fit.
  FUZZ_CHECK(chain.endsAtLength == (offset == image.length));
  if (!chain.endsAtLength) {
    FUZZ_CHECK(chain.offendingOffset == offset);
    FUZZ_CHECK(!ModelFits(image, offset));
  }
}

// BlockFits asked about any offset at all, the absurd ones included.
inline void CheckFitsAnywhere(const FirmwareImage& image, FuzzInput& input) {
  const std::int32_t max = std::numeric_limits<std::int32_t>::max();
  const std::int32_t min = std::numeric_limits<std::int32_t>::min();
  const std::int32_t length = image.length;
  const std::int32_t probes[] = {min, min + 1, -2, -1, 0, 1, length - 2, length - 1, length,
                                 length + 1, max - 2, max - 1, max,
                                 static_cast<std::int32_t>(input.Word() << 16 | input.Word())};
  for (const std::int32_t offset : probes) FUZZ_CHECK(BlockFits(image, offset) == ModelFits(image, offset));
}

// The file LoadUpdateFile opens: a memory file, rewritten for each input.
class MemoryFile {
 public:
  MemoryFile() : fd_(::memfd_create("update-file", MFD_CLOEXEC)) {
    if (fd_ < 0) std::abort();
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  void Fill(const std::vector<std::uint8_t>& bytes) {
    if (::ftruncate(fd_, 0) != 0) std::abort();
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (n <= 0) std::abort();
      done += static_cast<std::size_t>(n);
    }
  }
  const std::string& path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

}  // namespace korvane::testing

