/*
 * Turns a path or bytes already in memory into an UpdateFile that holds a decoded image and its
 * check. Both ways in enforce the byte limit first, then hand the complete bytes to Derive, which
 * takes the digest, looks for a foreign character, decodes the image and has CheckImage walk its
 * block chain. A refusal is recorded in the result's check, and DescribeRefusal turns that record
 * into text.
 */
#include "image/update_file.h"

#include "image/block_chain.h"
#include "image/raw_file.h"
#include "image/sha256.h"
#include "image/text_bytes_source.h"

namespace korvane {
namespace {

// u8string() yields char8_t units, which std::string does not accept directly, so they are copied
// one by one and the name stays UTF-8.
std::string FileName(const std::filesystem::path& path) {
  const std::u8string name = path.filename().u8string();
  return std::string(name.begin(), name.end());
}

// Decodes, checks, scans and fingerprints the bytes read whole.
void Derive(UpdateFile& file) {
  // Set before decoding, so a file refused below for its content still reports its size and
  // digest.
  file.readWhole = true;
  file.sha256 = Sha256Hex(file.bytes);
  file.foreign = FirstForeignCharacter(file.bytes);
  TextBytesSource source(file.bytes);
  const ImageReadResult read = ReadFirmwareImage(source, *file.image);
  // The chain is not walked here, and check.length stays 0.
  if (read == ImageReadResult::TooLarge) {
    file.check.refusal = FileRefusal::TooLarge;
    return;
  }
  file.check = CheckImage(*file.image);
}

}  // namespace

UpdateFile LoadUpdateFile(const std::filesystem::path& path) {
  UpdateFile file;
  file.name = FileName(path);
  RawFile raw(path);
  switch (raw.Status()) {
    case FileOpenStatus::Open:
      break;
    case FileOpenStatus::CannotOpen:
      file.check.refusal = FileRefusal::CannotOpen;
      file.check.openFailure = raw.Failure();
      return file;
    case FileOpenStatus::NotRegularFile:
      file.check.refusal = FileRefusal::NotRegularFile;
      file.check.openFailure = raw.Failure();
      return file;
  }
  std::uint8_t chunk[65536];
  for (;;) {
    const std::ptrdiff_t n = raw.Read(chunk, sizeof chunk);
    if (n < 0) {
      // Drops the part already read: bytes is either the whole file or empty, and readWhole stays
      // false.
      file.bytes.clear();
      file.check.refusal = FileRefusal::ReadFailed;
      return file;
    }
    if (n == 0) break;
    // Tested before the chunk is added, so bytes does not grow past the limit. With full chunks,
    // 256 of them make exactly 16777216 bytes, which is accepted; one byte more is refused.
    if (file.bytes.size() + static_cast<std::size_t>(n) > kLargestUpdateFileBytes) {
      file.bytes.clear();
      file.check.refusal = FileRefusal::TooLarge;
      return file;
    }
    file.bytes.insert(file.bytes.end(), chunk, chunk + n);
  }
  // Everything after this works from memory, so the file need not stay open during decoding.
  raw.Close();
  Derive(file);
  return file;
}

UpdateFile UpdateFileFromBytes(std::string name, std::vector<std::uint8_t> bytes) {
  UpdateFile file;
  file.name = std::move(name);
  if (bytes.size() > kLargestUpdateFileBytes) {
    file.check.refusal = FileRefusal::TooLarge;
    return file;
  }
  file.bytes = std::move(bytes);
  Derive(file);
  return file;
}

UpdateFileCheck CheckImage(const FirmwareImage& image) {
  UpdateFileCheck check;
  check.length = image.length;
  // Must come before the chain walk, so that an image without bytes is reported as empty and not
  // judged by its chain.
  if (image.length == 0) {
    check.refusal = FileRefusal::EmptyImage;
    return check;
  }
  const BlockChain chain = WalkBlockChain(image);
  if (!chain.endsAtLength) {
    check.refusal = FileRefusal::BrokenChain;
    // length was set above and stays set, because the refusal text gives both the offset and the
    // length.
    check.brokenAt = chain.offendingOffset;
  }
  return check;
}

std::string DescribeRefusal(const UpdateFileCheck& check) {
  switch (check.refusal) {
    case FileRefusal::None:
      return "the update file can be installed";
    case FileRefusal::CannotOpen:
      switch (check.openFailure) {
        case OpenFailure::NoSuchFile:
          return "there is no such file";
        case OpenFailure::PermissionDenied:
          return "the update file cannot be opened: permission denied";
        case OpenFailure::None:
        case OpenFailure::Folder:
        case OpenFailure::Other:
          break;
      }
      return "the update file cannot be opened";
    case FileRefusal::NotRegularFile:
      return check.openFailure == OpenFailure::Folder ? "this is a folder, not an update file"
                                                      : "the update file is not a regular file";
    case FileRefusal::TooLarge:
      return "the update file is too large: it holds more than " + std::to_string(kImageCapacity) +
             " bytes";
    case FileRefusal::ReadFailed:
      return "the update file could not be read to its end";
    case FileRefusal::EmptyImage:
      return "the update file is empty: it holds no digit pair";
    case FileRefusal::BrokenChain:
      return "the update file's block chain breaks at offset " + std::to_string(check.brokenAt) +
             " of length " + std::to_string(check.length);
  }
  // Reached only by a value outside the enumerators, since each case above returns.
  return {};
}

}  // namespace korvane
