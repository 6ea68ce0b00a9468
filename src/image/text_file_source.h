// An update file read as bytes, with the text-mode rules applied here so that every
// platform decodes the same file identically: CR LF becomes LF, Ctrl-Z ends the input,
// every other byte passes unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

#include "image/char_source.h"
#include "image/raw_file.h"

namespace korvane {

class TextFileSource final : public CharSource {
 public:
  // Opens the file for reading; IsOpen() tells whether that worked, Status() why not.
  explicit TextFileSource(const std::filesystem::path& path);

  bool IsOpen() const { return open_; }
  FileOpenStatus Status() const { return file_.Status(); }
  std::size_t Read(char* destination, std::size_t count) override;
  bool Failed() const override { return failed_; }
  void Close();

 private:
  int RawByte();   // the next byte as stored, -1 at the end of the file or on failure
  int NextByte();  // the next byte after translation, -1 at the end of input or on failure

  RawFile file_;
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t buffered_ = 0;
  std::size_t position_ = 0;
  bool open_ = false;
  int pushedBack_ = -1;  // a byte read ahead after a CR that turned out not to be LF
  bool failed_ = false;
  bool ended_ = false;
};

}  // namespace korvane
