#include "shells/win32/command_line.h"

#include "shells/win32/windows_api.h"

#include <shellapi.h>

#include "util/wide_text.h"

namespace korvane::win32 {
namespace {

// The file dialog gives full paths; a name relative to where the program started means
// the same file wherever the program goes later.
std::wstring FullPath(const wchar_t* path) {
  const DWORD size = GetFullPathNameW(path, 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path, size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  return full;
}

}  // namespace

std::vector<std::u16string> CommandLineFiles(const wchar_t* commandLine) {
  std::vector<std::u16string> files;
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(commandLine, &count);
  if (arguments == nullptr) return files;
  for (int i = 1; i < count; ++i) {  // the first is the program
    files.push_back(arguments[i][0] == L'\0' ? std::u16string() : FromWide(FullPath(arguments[i])));
  }
  LocalFree(arguments);
  return files;
}

}  // namespace korvane::win32
