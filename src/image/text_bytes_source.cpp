#include "image/text_bytes_source.h"

namespace korvane {
namespace {
constexpr int kCarriageReturn = 0x0D;
constexpr int kLineFeed = 0x0A;
constexpr int kEndOfText = 0x1A;  // Ctrl-Z: text mode stops reading here
}  // namespace

int TextBytesSource::NextByte() {
  if (ended_ || position_ == bytes_.size()) {
    ended_ = true;
    return -1;
  }
  const int c = bytes_[position_++];
  if (c == kEndOfText) {
    ended_ = true;
    return -1;
  }
  // CR LF is one LF; a lone CR is delivered as it is and what followed it is read next.
  if (c == kCarriageReturn && position_ < bytes_.size() && bytes_[position_] == kLineFeed) {
    ++position_;
    return kLineFeed;
  }
  return c;
}

std::size_t TextBytesSource::Read(char* destination, std::size_t count) {
  std::size_t delivered = 0;
  while (delivered < count) {
    const int c = NextByte();
    if (c < 0) break;
    destination[delivered++] = static_cast<char>(c);
  }
  return delivered;
}

}  // namespace korvane
