/*
 * Builds the path from the shell's known folder, without creating the subfolders.
 */
#include "util/win32/program_data_folder.h"

#include <windows.h>
#include <shlobj.h>

namespace korvane::win32 {

std::filesystem::path ProgramDataFolder() {
  PWSTR folder = nullptr;
  std::filesystem::path path;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder))) {
    path = std::filesystem::path(folder) / L"Korvane" / L"Charger Update";
  }
  // Must be freed on failure too; null is accepted.
  CoTaskMemFree(folder);
  return path;
}

}  // namespace korvane::win32
