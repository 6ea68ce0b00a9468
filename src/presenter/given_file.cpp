// Files handed to the window without its file dialog: dropped on it, or named on the
// command line. One update file is taken as if it had been chosen in the dialog, in the
// modes where the dialog can be opened; anything else is refused and changes nothing.
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "presenter/korvane_charger_dlg.h"

namespace korvane {
namespace {

// The dialog's own filter: names ending in ".tp", in any case.
bool HasUpdateExtension(std::u16string_view path) {
  constexpr std::u16string_view kExtension = u".tp";
  if (path.size() < kExtension.size()) return false;
  const std::u16string_view tail = path.substr(path.size() - kExtension.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char16_t c = tail[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != kExtension[i]) return false;
  }
  return true;
}

// A folder named like an update file is no file to send. A name the file system cannot
// take is left to the update, which refuses it as a file it cannot read.
bool IsFolder(const std::u16string& path) {
  try {
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::path(path), error);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool CKorvaneChargerDlg::AcceptsGivenFiles(std::span<const std::u16string> paths) const {
  // Where a click or Ctrl+O could open the file dialog; never while an update runs.
  if (uiMode != UiMode::SelectFile && uiMode != UiMode::SendData) return false;
  if (paths.size() != 1) return false;  // which of several would be meant is a guess
  const std::u16string& path = paths.front();
  return path.find(u'\0') == std::u16string::npos && HasUpdateExtension(path) && !IsFolder(path);
}

bool CKorvaneChargerDlg::TakeGivenFiles(std::span<const std::u16string> paths) {
  if (!AcceptsGivenFiles(paths)) return false;
  firmwarePath = paths.front();
  catalogFirmware_.reset();
  ShowModeControls(UiMode::SendData);
  uiMode = UiMode::SendData;
  host.RememberUpdateFile(firmwarePath);
  return true;
}

}  // namespace korvane
