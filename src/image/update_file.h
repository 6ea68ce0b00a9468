// An update file taken whole before anything is asked or sent: its bytes read into memory
// once, and everything else derived from those bytes alone (the decoded image, its checks,
// the foreign-character scan, the digest), so that the bytes checked are the bytes sent
// however the file on disk changes afterwards. Refused at once when its transfer could
// only fail or could only pretend to succeed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/firmware_image.h"
#include "image/open_failure.h"
#include "image/update_file_text.h"

namespace korvane {

// Larger than any update file the image store can take, whatever its line ends: a file
// past this is refused without being read further.
inline constexpr std::size_t kLargestUpdateFileBytes = 16 * 1024 * 1024;

enum class FileRefusal {
  None,
  CannotOpen,
  NotRegularFile,
  TooLarge,     // more pairs than the image holds
  ReadFailed,   // a read failed before the end of the file
  EmptyImage,   // nothing to install: success would be claimed for nothing
  BrokenChain,  // the blocks do not end exactly at the length: the charger would be left
                // with part of an image, and the transfer could only end in an error
};

struct UpdateFileCheck {
  FileRefusal refusal = FileRefusal::None;
  std::int32_t length = 0;     // of the decoded image
  std::int32_t brokenAt = -1;  // offset of the block that does not fit (BrokenChain)
  OpenFailure openFailure = OpenFailure::None;  // with CannotOpen and NotRegularFile

  bool Accepted() const { return refusal == FileRefusal::None; }
};

struct UpdateFile {
  std::string name;                   // the file's own name, without its folder (UTF-8)
  std::vector<std::uint8_t> bytes;    // as read, once; empty when it could not be read whole
  bool readWhole = false;             // `bytes` is the whole file
  std::unique_ptr<FirmwareImage> image = std::make_unique<FirmwareImage>();  // from `bytes`
  UpdateFileCheck check;
  std::optional<ForeignCharacter> foreign;  // the first byte no update file holds
  std::string sha256;                       // of `bytes`; empty when not read whole

  // The size and digest, once the file was read whole.
  std::optional<std::int64_t> Size() const {
    return readWhole ? std::optional<std::int64_t>(static_cast<std::int64_t>(bytes.size())) : std::nullopt;
  }
};

// Reads the file once through the platform's own calls and derives everything from it.
UpdateFile LoadUpdateFile(const std::filesystem::path& path);
// The same for bytes already in memory (a file the page was given, a download).
UpdateFile UpdateFileFromBytes(std::string name, std::vector<std::uint8_t> bytes);
// The checks of an image already decoded: not empty, its chain ending at its length.
UpdateFileCheck CheckImage(const FirmwareImage& image);

// One line saying why a file was refused, for people reading a terminal or a log.
std::string DescribeRefusal(const UpdateFileCheck& check);

}  // namespace korvane
