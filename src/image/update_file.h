// An update file taken whole before anything is asked or sent: read into the image,
// whose content is fixed from then on, and refused at once when its transfer could
// only fail or could only pretend to succeed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "image/firmware_image.h"

namespace korvane {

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

  bool Accepted() const { return refusal == FileRefusal::None; }
};

UpdateFileCheck LoadUpdateFile(const std::filesystem::path& path, FirmwareImage& image);
// The checks of an image already read: not empty, its chain ending at its length.
UpdateFileCheck CheckImage(const FirmwareImage& image);

// One line saying why a file was refused, for people reading a terminal or a log.
std::string DescribeRefusal(const UpdateFileCheck& check);

}  // namespace korvane
