// An update file read as bytes, with the text-mode rules applied here so that every
// platform decodes the same file identically: CR LF becomes LF, Ctrl-Z ends the input,
// every other byte passes unchanged.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>

#include "image/char_source.h"

namespace korvane {

class TextFileSource final : public CharSource {
 public:
  // Opens the file for reading; IsOpen() tells whether that worked.
  explicit TextFileSource(const std::filesystem::path& path);
  ~TextFileSource() override;
  TextFileSource(const TextFileSource&) = delete;
  TextFileSource& operator=(const TextFileSource&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  std::size_t Read(char* destination, std::size_t count) override;
  bool Failed() const override { return failed_; }
  void Close();

 private:
  int NextByte();  // -1 at the end of input or on failure

  std::FILE* file_ = nullptr;
  bool failed_ = false;
  bool ended_ = false;
};

}  // namespace korvane
