// An update file opened for reading as plain bytes through the platform's own calls, so
// that what kind of file it is gets decided on the file actually opened, not on a path
// that may name something else a moment later. One backend per platform (posix/,
// win32/), chosen by the build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "image/open_failure.h"

namespace korvane {

enum class FileOpenStatus {
  Open,
  CannotOpen,      // absent, no right to read it, or held by a writer (Windows)
  NotRegularFile,  // a folder, FIFO, socket or device: reading it could block or never end
};

class RawFile {
 public:
  // Opens for reading; where the platform can, others are denied writing while it is open.
  explicit RawFile(const std::filesystem::path& path);
  ~RawFile();
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;

  FileOpenStatus Status() const { return status_; }
  // Why it did not open, with CannotOpen; Folder (or Other) with NotRegularFile.
  OpenFailure Failure() const { return failure_; }
  // Up to `count` bytes; 0 at the end of the file, -1 when the read failed.
  std::ptrdiff_t Read(std::uint8_t* buffer, std::size_t count);
  void Close();

 private:
  std::intptr_t handle_ = -1;
  FileOpenStatus status_ = FileOpenStatus::CannotOpen;
  OpenFailure failure_ = OpenFailure::Other;
};

}  // namespace korvane
