// An update file read as bytes, with the text-mode rules applied here so that every
// platform decodes the same file identically: CR LF becomes LF, Ctrl-Z ends the input,
// every other byte passes unchanged.
#pragma once

#include <filesystem>
#include <fstream>

#include "image/char_source.h"

namespace korvane {

class TextFileSource final : public CharSource {
 public:
  // Opens the file for reading; IsOpen() tells whether that worked.
  explicit TextFileSource(const std::filesystem::path& path);
  ~TextFileSource() override;
  TextFileSource(const TextFileSource&) = delete;
  TextFileSource& operator=(const TextFileSource&) = delete;

  bool IsOpen() const { return file_.is_open(); }
  std::size_t Read(char* destination, std::size_t count) override;
  bool Failed() const override { return failed_; }
  void Close();

 private:
  int RawByte();   // the next byte as stored, -1 at the end of the file or on failure
  int NextByte();  // the next byte after translation, -1 at the end of input or on failure

  std::ifstream file_;
  int pushedBack_ = -1;  // a byte read ahead after a CR that turned out not to be LF
  bool failed_ = false;
  bool ended_ = false;
};

}  // namespace korvane
