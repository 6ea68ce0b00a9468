/*
 * Decodes an update file's text into a fixed-size image, two characters to a byte, and reads the
 * length field of a block within it.
 */
#include "image/firmware_image.h"

namespace korvane {

std::uint8_t HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return 0;
}

ImageReadResult ReadFirmwareImage(CharSource& file, FirmwareImage& image) {
  image.length = 0;
  char pair[2];
  while (file.Read(pair, 2) == 2) {
    // Tested only once another pair has arrived, so a file that fills the image exactly is
    // accepted.
    if (image.length == kImageCapacity) {
      // One pair too many: the whole file is refused rather than cut short.
      image.length = 0;
      return ImageReadResult::TooLarge;
    }
    // "3A" gives 3 * 16 + 10 = 58.
    image.data[static_cast<std::size_t>(image.length)] =
        static_cast<std::uint8_t>(HexDigitValue(pair[0]) * 16 + HexDigitValue(pair[1]));
    ++image.length;
  }
  if (file.Failed()) {
    image.length = 0;
    return ImageReadResult::ReadError;
  }
  return ImageReadResult::Ok;
}

std::int32_t BlockSize(const FirmwareImage& image, std::int32_t offset) {
  const auto at = static_cast<std::size_t>(offset);
  // Bytes 01 02 give 256 + 2 + 2 = 260, the length field itself included.
  return image.data[at] * 256 + image.data[at + 1] + 2;
}

}  // namespace korvane
