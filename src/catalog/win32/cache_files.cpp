// The catalogue cache on Windows: the user's local application data, and MoveFileExW
// over the old file.
#include "catalog/cache_files.h"

#include <windows.h>

#include <random>
#include <string>

#include "util/win32/program_data_folder.h"

namespace korvane {

std::filesystem::path DefaultCacheFolder() {
  const std::filesystem::path folder = win32::ProgramDataFolder();
  return folder.empty() ? folder : folder / L"cache";
}

bool ReplaceFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::random_device random;
  const std::wstring temporary = path.wstring() + L".new-" + std::to_wstring(random());
  const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool written = true;
  while (written && !bytes.empty()) {
    const DWORD chunk = bytes.size() < (1u << 30) ? static_cast<DWORD>(bytes.size()) : (1u << 30);
    DWORD done = 0;
    written = WriteFile(file, bytes.data(), chunk, &done, nullptr) != 0 && done > 0;
    bytes = bytes.subspan(written ? done : 0);
  }
  written = written && FlushFileBuffers(file) != 0;
  const bool closed = CloseHandle(file) != 0;
  if (!written || !closed ||
      !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace korvane
