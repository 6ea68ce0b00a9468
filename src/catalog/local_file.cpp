/*
 * Reads a local file whole into memory, in pieces of at most 16 KiB, and reports the bytes or the
 * failure as a FetchResult.
 */
#include "catalog/local_file.h"

#include "image/raw_file.h"

namespace korvane {

FetchResult ReadLocalFile(const std::filesystem::path& path, std::size_t maxBytes) {
  FetchResult result;
  const std::u8string name = path.u8string();
  result.error.address.assign(name.begin(), name.end());
  RawFile file(path);
  if (file.Status() != FileOpenStatus::Open) {
    result.error.failure = FetchFailure::FileUnreadable;
    result.error.detail = file.Status() == FileOpenStatus::NotRegularFile ? "not a regular file"
                                                                          : "cannot be opened";
    return result;
  }
  std::uint8_t buffer[16384];
  for (;;) {
    const std::ptrdiff_t n = file.Read(buffer, sizeof buffer);
    if (n < 0) {
      result.error.failure = FetchFailure::FileUnreadable;
      result.error.detail = "a read failed";
      break;
    }
    if (n == 0) break;
    // Tested before the piece is added, so a file of exactly maxBytes passes and one byte more is
    // refused.
    if (result.bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
      result.error.failure = FetchFailure::TooLarge;
      break;
    }
    result.bytes.insert(result.bytes.end(), buffer, buffer + n);
  }
  // A failure can come after earlier pieces were stored; no partial contents are handed back.
  if (!result.Ok()) result.bytes.clear();
  return result;
}

}  // namespace korvane
