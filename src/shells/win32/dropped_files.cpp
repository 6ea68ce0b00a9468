/*
 * Copies a drop's paths out one by one, asking for each length first.
 */
#include "shells/win32/dropped_files.h"

#include "util/wide_text.h"

namespace korvane::win32 {

std::vector<std::u16string> DroppedPaths(HDROP drop) {
  std::vector<std::u16string> paths;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    // The length leaves out the NUL: seven characters need a buffer of eight, and the resize drops
    // the extra one.
    std::wstring path(length + 1, L'\0');
    const UINT copied = DragQueryFileW(drop, i, path.data(), length + 1);
    path.resize(copied);
    paths.push_back(FromWide(path));
  }
  return paths;
}

}  // namespace korvane::win32
