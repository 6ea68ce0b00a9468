#include "shells/console/platform_io.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace korvane {

std::FILE* CreateNewFile(const std::filesystem::path& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(file);
    return nullptr;
  }
  std::FILE* stream = ::_fdopen(fd, "wb");
  if (stream == nullptr) ::_close(fd);
  return stream;
}

std::tm UtcCalendar(std::time_t seconds) {
  std::tm utc{};
  ::gmtime_s(&utc, &seconds);
  return utc;
}

}  // namespace korvane
