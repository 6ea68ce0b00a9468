// Files given to the Windows program without its file dialog: WM_DROPFILES with a real
// drop structure in global memory, as Explorer sends it, and the command line; and the
// folder the file dialog opens in afterwards, kept in the registry.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "resource.h"
#include "presenter/layout.h"
#include "shells/win32/command_line.h"
#include "shells/win32/file_dialog_folder.h"
#include "util/wide_text.h"
#include "window_harness.h"

namespace korvane::testing {
namespace {

namespace fs = std::filesystem;
using win32::FromWide;

// What Explorer hands over: DROPFILES, then the wide paths, each ending in a NUL, and one
// more NUL after the last.
HGLOBAL MakeDrop(const std::vector<std::wstring>& files) {
  std::size_t chars = 1;
  for (const std::wstring& file : files) chars += file.size() + 1;
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  auto* text = reinterpret_cast<wchar_t*>(reinterpret_cast<BYTE*>(drop) + sizeof(DROPFILES));
  for (const std::wstring& file : files) {
    file.copy(text, file.size());
    text += file.size() + 1;
  }
  GlobalUnlock(memory);
  return memory;
}

std::wstring RegistryFolder() {
  wchar_t value[MAX_PATH] = {};
  DWORD bytes = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, win32::kSettingsKey, win32::kFolderValue, RRF_RT_REG_SZ, nullptr,
                   value, &bytes) != ERROR_SUCCESS) {
    return {};
  }
  return value;
}

// The file dialog's folder once it has opened, read from the dialog itself; then the
// dialog is cancelled. It browses to its first folder after it shows, so it is read a
// little later, from inside the dialog's own loop.
std::wstring* openedIn = nullptr;
HWND fileDialog = nullptr;
void CALLBACK ReadFolderAndCancel(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  wchar_t folder[MAX_PATH] = {};
  SendMessageW(fileDialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
  if (openedIn != nullptr) *openedIn = folder;
  PostMessageW(fileDialog, WM_COMMAND, IDCANCEL, 0);
}
int AnswerFileDialog(const SeenBox&, HWND dialog) {
  fileDialog = dialog;
  SetTimer(nullptr, 0, 300, ReadFolderAndCancel);
  return 0;  // answered by the timer
}

class GivenFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    here = fs::current_path();
    dir = fs::temp_directory_path() / "korvane-given-files";
    fs::remove_all(dir);
    fs::create_directories(dir / "folder.tp");
    for (const char* name : {"update.tp", "Other.TP", "notes.txt"}) std::ofstream(dir / name) << "0000\r\n";
    RegDeleteTreeW(HKEY_CURRENT_USER, win32::kSettingsKey);
  }
  void TearDown() override {
    fs::current_path(here);  // the file dialog moves it to the folder it shows
    RegDeleteTreeW(HKEY_CURRENT_USER, win32::kSettingsKey);
    fs::remove_all(dir);
  }
  std::wstring In(const char* name) const { return (dir / name).wstring(); }

  fs::path here;
  fs::path dir;
};

TEST_F(GivenFiles, ADropOfOneUpdateFileIsTakenWhereTheDialogCouldOpen) {
  struct Case {
    const char* what;
    UiMode mode;
    std::vector<std::wstring> files;
    bool taken;
  };
  const Case cases[] = {
      {"one file", UiMode::SelectFile, {In("update.tp")}, true},
      {"another file while one waits", UiMode::SendData, {In("Other.TP")}, true},
      {"while an update runs", UiMode::Busy, {In("update.tp")}, false},
      {"two files", UiMode::SelectFile, {In("update.tp"), In("Other.TP")}, false},
      {"a folder", UiMode::SelectFile, {In("folder.tp")}, false},
      {"another kind of file", UiMode::SendData, {In("notes.txt")}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowHarness harness;
    UiMode modeAfter{};
    bool sendShown = false, acceptsFiles = false;
    harness.Run([&](HWND window) {
      acceptsFiles = (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
      harness.window.SetUiMode(c.mode);
      harness.window.firmwarePath = u"C:\\earlier\\update.tp";
      SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(c.files)), 0);
      modeAfter = harness.window.uiMode;
      sendShown = IsWindowVisible(GetDlgItem(window, kSendLabel)) != FALSE;
      PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_TRUE(acceptsFiles);
    EXPECT_TRUE(harness.boxes.seen.empty());  // no drop opens a dialog
    if (c.taken) {
      EXPECT_EQ(harness.window.firmwarePath, FromWide(c.files.front()));
      EXPECT_EQ(modeAfter, UiMode::SendData);
      EXPECT_TRUE(sendShown);
      EXPECT_EQ(RegistryFolder(), dir.wstring());
    } else {
      EXPECT_EQ(harness.window.firmwarePath, u"C:\\earlier\\update.tp");
      EXPECT_EQ(modeAfter, c.mode);
    }
  }
}

TEST_F(GivenFiles, TheCommandLineNamesFullPathsTakenOnceTheWindowIsUp) {
  fs::current_path(dir);
  const auto relative = win32::ParseCommandLine(L"KorvaneChargerUpdate.exe update.tp").files;
  // --catalog names the firmware list's source, as given, and is no file.
  const auto catalog = win32::ParseCommandLine(L"KorvaneChargerUpdate.exe --catalog ..\\fw update.tp");
  const auto joined = win32::ParseCommandLine(L"KorvaneChargerUpdate.exe \"--catalog=https://maker.example/\"");
  fs::current_path(here);
  const auto quoted =
      win32::ParseCommandLine((L"KorvaneChargerUpdate.exe \"" + In("Other.TP") + L"\"").c_str()).files;
  ASSERT_EQ(relative.size(), 1u);
  EXPECT_EQ(relative.front(), FromWide(In("update.tp")));
  EXPECT_EQ(quoted, std::vector<std::u16string>{FromWide(In("Other.TP"))});
  const auto none = win32::ParseCommandLine(L"KorvaneChargerUpdate.exe");
  EXPECT_TRUE(none.files.empty());
  EXPECT_EQ(none.catalog, "");
  EXPECT_EQ(catalog.catalog, "..\\fw");
  EXPECT_EQ(catalog.files, std::vector<std::u16string>{FromWide(In("update.tp"))});
  EXPECT_EQ(joined.catalog, "https://maker.example/");
  EXPECT_TRUE(joined.files.empty());

  WindowHarness harness;
  harness.dialog.givenFiles = relative;
  UiMode modeAtStart{};
  harness.Run([&](HWND window) {
    modeAtStart = harness.window.uiMode;
    PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(modeAtStart, UiMode::SendData);
  EXPECT_EQ(harness.window.firmwarePath, relative.front());
}

TEST_F(GivenFiles, TheFileDialogOpensWhereTheLastFileCameFrom) {
  // Written and read back as the registry keeps it.
  win32::RememberFolderOf(In("update.tp"));
  EXPECT_EQ(RegistryFolder(), dir.wstring());
  EXPECT_EQ(win32::FileDialogFolder(), dir.wstring());
  win32::RememberFolderOf(L"C:\\update.tp");
  EXPECT_EQ(RegistryFolder(), L"C:\\");

  // Through the window: a drop, then Ctrl+O's dialog opens in the dropped file's folder.
  std::wstring folder;
  openedIn = &folder;
  WindowHarness harness;
  harness.answer = AnswerFileDialog;
  harness.Run([&](HWND window) {
    SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({In("update.tp")})), 0);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDM_OPEN_UPDATE_FILE, 1), 0);
    PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
  });
  openedIn = nullptr;
  EXPECT_EQ(harness.boxes.seen.size(), 1u);
  EXPECT_EQ(fs::path(folder), dir);
  EXPECT_EQ(harness.window.firmwarePath, FromWide(In("update.tp")));  // the cancel kept it

  // A remembered folder that has gone counts as none: the downloads folder is next.
  fs::current_path(here);
  fs::remove_all(dir);
  PWSTR downloads = nullptr;
  ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &downloads)));
  const std::wstring expected = downloads;
  CoTaskMemFree(downloads);
  if (fs::is_directory(expected)) {
    EXPECT_EQ(win32::FileDialogFolder(), expected);
  }
  EXPECT_NE(win32::FileDialogFolder(), dir.wstring());
}

}  // namespace
}  // namespace korvane::testing
