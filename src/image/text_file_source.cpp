#include "image/text_file_source.h"

namespace korvane {
namespace {
constexpr int kCarriageReturn = 0x0D;
constexpr int kLineFeed = 0x0A;
constexpr int kEndOfText = 0x1A;  // Ctrl-Z: text mode stops reading here
}  // namespace

// The platform's own calls, not its text mode: the translation below is ours, so that no
// platform changes what an update file decodes to. A FIFO, a socket, a terminal, a folder
// or another device is never read: it could block with no end.
TextFileSource::TextFileSource(const std::filesystem::path& path)
    : file_(path), open_(file_.Status() == FileOpenStatus::Open) {}

void TextFileSource::Close() {
  file_.Close();
  open_ = false;
  ended_ = true;
}

int TextFileSource::RawByte() {
  if (pushedBack_ >= 0) {
    const int c = pushedBack_;
    pushedBack_ = -1;
    return c;
  }
  if (position_ == buffered_) {
    if (!open_) return -1;
    const std::ptrdiff_t n = file_.Read(buffer_.data(), buffer_.size());
    if (n <= 0) {
      if (n < 0) failed_ = true;
      return -1;
    }
    buffered_ = static_cast<std::size_t>(n);
    position_ = 0;
  }
  return buffer_[position_++];
}

int TextFileSource::NextByte() {
  if (ended_) return -1;
  const int c = RawByte();
  if (c < 0 || c == kEndOfText) {
    ended_ = true;
    return -1;
  }
  if (c == kCarriageReturn) {
    const int next = RawByte();
    if (next == kLineFeed) return kLineFeed;
    if (next < 0 && failed_) {
      ended_ = true;
      return -1;
    }
    // A lone CR is delivered as it is; what followed it is read next.
    pushedBack_ = next;
  }
  return c;
}

std::size_t TextFileSource::Read(char* destination, std::size_t count) {
  std::size_t delivered = 0;
  while (delivered < count) {
    const int c = NextByte();
    if (c < 0) break;
    destination[delivered++] = static_cast<char>(c);
  }
  return delivered;
}

}  // namespace korvane
