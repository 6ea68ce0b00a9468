#include "image/raw_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace korvane {

// O_NONBLOCK: opening a FIFO must not wait for a writer. The kind is then taken from the
// descriptor itself, so a path swapped between a check and the open cannot slip through.
RawFile::RawFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    failure_ = errno == ENOENT || errno == ENOTDIR ? OpenFailure::NoSuchFile
               : errno == EACCES || errno == EPERM ? OpenFailure::PermissionDenied
                                                   : OpenFailure::Other;
    return;
  }
  struct stat info{};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    status_ = FileOpenStatus::NotRegularFile;
    failure_ = S_ISDIR(info.st_mode) ? OpenFailure::Folder : OpenFailure::Other;
    return;
  }
  handle_ = fd;
  status_ = FileOpenStatus::Open;
}

RawFile::~RawFile() { Close(); }

std::ptrdiff_t RawFile::Read(std::uint8_t* buffer, std::size_t count) {
  if (handle_ < 0) return -1;
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(handle_), buffer, count);
    if (n >= 0) return n;
    if (errno != EINTR) return -1;
  }
}

void RawFile::Close() {
  if (handle_ < 0) return;
  ::close(static_cast<int>(handle_));
  handle_ = -1;
}

}  // namespace korvane
