// The history on Windows: the user's local application data folder.
#include "history/history_platform.h"

#include <windows.h>
#include <shlobj.h>

namespace korvane {

std::filesystem::path DefaultHistoryFile() {
  PWSTR folder = nullptr;
  std::filesystem::path path;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder))) {
    path = std::filesystem::path(folder) / L"Korvane" / L"Charger Update" / L"history.jsonl";
  }
  CoTaskMemFree(folder);
  return path;
}

}  // namespace korvane
