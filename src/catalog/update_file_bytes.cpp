/*
 * Decodes an update file held in memory and finds characters that do not belong in one.
 * DecodeUpdateFile has ReadFirmwareImage pull text from a ByteSource into the caller's image, then
 * CheckImage judges it. FindForeignCharacter looks at the raw bytes instead, so a Ctrl-Z is
 * reported rather than ending the input.
 */
#include "catalog/update_file_bytes.h"

#include "image/char_source.h"

namespace korvane {
namespace {

constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kEndOfText = 0x1A;

// The text-mode rules of TextFileSource over bytes in memory: CR LF is delivered as LF,
// a lone CR as it is, and Ctrl-Z ends the input. Memory never fails to read.
class ByteSource final : public CharSource {
 public:
  explicit ByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t Read(char* destination, std::size_t count) override {
    std::size_t delivered = 0;
    // at_ stays on a Ctrl-Z, so later calls deliver nothing either.
    while (delivered < count && at_ < bytes_.size() && bytes_[at_] != kEndOfText) {
      std::uint8_t c = bytes_[at_++];
      // Looks ahead in the whole input, not just within count: for A CR LF B and a count of 2,
      // this delivers A LF and leaves at_ at 3, on B.
      if (c == kCarriageReturn && at_ < bytes_.size() && bytes_[at_] == kLineFeed) c = bytes_[at_++];
      destination[delivered++] = static_cast<char>(c);
    }
    return delivered;
  }
  bool Failed() const override { return false; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

bool Belongs(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') ||
         c == kCarriageReturn || c == kLineFeed;
}

}  // namespace

UpdateFileCheck DecodeUpdateFile(std::span<const std::uint8_t> bytes, FirmwareImage& image) {
  ByteSource source(bytes);
  UpdateFileCheck check;
  if (ReadFirmwareImage(source, image) == ImageReadResult::TooLarge) {
    check.refusal = FileRefusal::TooLarge;
    return check;
  }
  return CheckImage(image);
}

std::optional<ForeignCharacter> FindForeignCharacter(std::span<const std::uint8_t> bytes) {
  ForeignCharacter at;
  for (std::uint8_t byte : bytes) {
    if (!Belongs(byte)) {
      at.byte = byte;
      return at;
    }
    if (byte == kLineFeed) {
      ++at.line;
      at.column = 1;
    } else {
      ++at.column;
    }
  }
  return std::nullopt;
}

}  // namespace korvane
