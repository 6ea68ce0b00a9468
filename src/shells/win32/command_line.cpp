#include "shells/win32/command_line.h"

#include "shells/win32/windows_api.h"

#include <shellapi.h>

#include <string_view>

#include "util/utf.h"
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

WindowCommandLine ParseCommandLine(const wchar_t* commandLine) {
  WindowCommandLine given;
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(commandLine, &count);
  if (arguments == nullptr) return given;
  constexpr std::wstring_view kCatalog = L"--catalog";
  for (int i = 1; i < count; ++i) {  // the first is the program
    const std::wstring_view argument = arguments[i];
    if (argument == kCatalog) {
      if (i + 1 < count) given.catalog = ToUtf8(FromWide(arguments[++i]));  // nothing after it: no option
    } else if (argument.starts_with(kCatalog) && argument.size() > kCatalog.size() &&
               argument[kCatalog.size()] == L'=') {
      given.catalog = ToUtf8(FromWide(argument.substr(kCatalog.size() + 1)));
    } else {
      given.files.push_back(argument.empty() ? std::u16string() : FromWide(FullPath(arguments[i])));
    }
  }
  LocalFree(arguments);
  return given;
}

}  // namespace korvane::win32
