#include "image/text_file_source.h"

namespace korvane {
namespace {
constexpr int kCarriageReturn = 0x0D;
constexpr int kLineFeed = 0x0A;
constexpr int kEndOfText = 0x1A;  // Ctrl-Z: text mode stops reading here
}  // namespace

// Binary mode: the translation below is ours, so that no platform's own text mode
// changes what an update file decodes to. The path overload opens wide names on Windows.
TextFileSource::TextFileSource(const std::filesystem::path& path)
    : file_(path, std::ios::in | std::ios::binary) {}

TextFileSource::~TextFileSource() { Close(); }

void TextFileSource::Close() {
  if (file_.is_open()) file_.close();
  ended_ = true;
}

int TextFileSource::RawByte() {
  if (pushedBack_ >= 0) {
    const int c = pushedBack_;
    pushedBack_ = -1;
    return c;
  }
  if (!file_.is_open()) return -1;
  const auto c = file_.get();
  if (c == std::ifstream::traits_type::eof()) {
    // A stream that could not read sets badbit; the plain end of the file does not.
    if (file_.bad()) failed_ = true;
    return -1;
  }
  return static_cast<unsigned char>(std::ifstream::traits_type::to_char_type(c));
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
