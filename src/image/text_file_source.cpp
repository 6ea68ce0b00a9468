#include "image/text_file_source.h"

#include <cerrno>

namespace korvane {
namespace {
constexpr int kCarriageReturn = 0x0D;
constexpr int kLineFeed = 0x0A;
constexpr int kEndOfText = 0x1A;  // Ctrl-Z: text mode stops reading here

std::FILE* OpenForReading(const std::filesystem::path& path) {
#ifdef _WIN32
  return _wfopen(path.c_str(), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
}
}  // namespace

TextFileSource::TextFileSource(const std::filesystem::path& path) : file_(OpenForReading(path)) {}

TextFileSource::~TextFileSource() { Close(); }

void TextFileSource::Close() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

int TextFileSource::NextByte() {
  if (file_ == nullptr || ended_) return -1;
  const int c = std::fgetc(file_);
  if (c == EOF) {
    ended_ = true;
    if (std::ferror(file_)) failed_ = true;
    return -1;
  }
  if (c == kEndOfText) {
    ended_ = true;
    return -1;
  }
  if (c == kCarriageReturn) {
    const int next = std::fgetc(file_);
    if (next == kLineFeed) return kLineFeed;
    if (next == EOF) {
      if (std::ferror(file_)) {
        failed_ = true;
        ended_ = true;
        return -1;
      }
    } else {
      std::ungetc(next, file_);
    }
    return kCarriageReturn;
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
