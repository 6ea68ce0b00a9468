#include "image/raw_file.h"

#include <windows.h>

namespace korvane {
namespace {
HANDLE AsHandle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }
}  // namespace

// Shared for reading only: nobody can change the file while it is being read, which is
// what an open without sharing would give, while other readers are not turned away. A
// folder does not open without backup semantics; pipes and devices are turned away by
// their type.
RawFile::RawFile(const std::filesystem::path& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    failure_ = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? OpenFailure::NoSuchFile
               : error == ERROR_ACCESS_DENIED ? OpenFailure::PermissionDenied
                                              : OpenFailure::Other;
    // Only to name the refusal: nothing was opened, so nothing can block.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    status_ = folder ? FileOpenStatus::NotRegularFile : FileOpenStatus::CannotOpen;
    if (folder) failure_ = OpenFailure::Folder;
    return;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ::CloseHandle(file);
    status_ = FileOpenStatus::NotRegularFile;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) failure_ = OpenFailure::Folder;
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  status_ = FileOpenStatus::Open;
}

RawFile::~RawFile() { Close(); }

std::ptrdiff_t RawFile::Read(std::uint8_t* buffer, std::size_t count) {
  if (handle_ == -1) return -1;
  const DWORD wanted = count > 0x10000000u ? 0x10000000u : static_cast<DWORD>(count);
  DWORD got = 0;
  if (!::ReadFile(AsHandle(handle_), buffer, wanted, &got, nullptr)) return -1;
  return static_cast<std::ptrdiff_t>(got);
}

void RawFile::Close() {
  if (handle_ == -1) return;
  ::CloseHandle(AsHandle(handle_));
  handle_ = -1;
}

}  // namespace korvane
