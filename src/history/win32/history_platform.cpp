// The history on Windows: in the program's folder of the user's local application data.
#include "history/history_platform.h"

#include "util/win32/program_data_folder.h"

namespace korvane {

std::filesystem::path DefaultHistoryFile() {
  const std::filesystem::path folder = win32::ProgramDataFolder();
  return folder.empty() ? folder : folder / L"history.jsonl";
}

}  // namespace korvane
