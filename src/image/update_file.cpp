#include "image/update_file.h"

#include "image/block_chain.h"
#include "image/text_file_source.h"

namespace korvane {

UpdateFileCheck LoadUpdateFile(const std::filesystem::path& path, FirmwareImage& image) {
  UpdateFileCheck check;
  image.length = 0;
  TextFileSource file(path);
  switch (file.Status()) {
    case FileOpenStatus::Open:
      break;
    case FileOpenStatus::CannotOpen:
      check.refusal = FileRefusal::CannotOpen;
      return check;
    case FileOpenStatus::NotRegularFile:
      check.refusal = FileRefusal::NotRegularFile;
      return check;
  }
  const ImageReadResult read = ReadFirmwareImage(file, image);
  file.Close();
  if (read == ImageReadResult::TooLarge) check.refusal = FileRefusal::TooLarge;
  if (read == ImageReadResult::ReadError) check.refusal = FileRefusal::ReadFailed;
  if (!check.Accepted()) return check;
  return CheckImage(image);
}

UpdateFileCheck CheckImage(const FirmwareImage& image) {
  UpdateFileCheck check;
  check.length = image.length;
  if (image.length == 0) {
    check.refusal = FileRefusal::EmptyImage;
    return check;
  }
  const BlockChain chain = WalkBlockChain(image);
  if (!chain.endsAtLength) {
    check.refusal = FileRefusal::BrokenChain;
    check.brokenAt = chain.offendingOffset;
  }
  return check;
}

std::string DescribeRefusal(const UpdateFileCheck& check) {
  switch (check.refusal) {
    case FileRefusal::None:
      return "the update file can be installed";
    case FileRefusal::CannotOpen:
      return "the update file cannot be opened";
    case FileRefusal::NotRegularFile:
      return "the update file is not a regular file";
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
  return {};
}

}  // namespace korvane
