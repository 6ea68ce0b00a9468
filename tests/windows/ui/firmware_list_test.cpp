// "Firmware updates..." in the real main window under Wine, against a catalogue served for
// real on 127.0.0.1 and fetched with WinHTTP: the item after About in the system menu,
// the versions listed newest first, and "Use this firmware" taking one into the window.
// The catalogue comes from firmware_list_wine.py, which serves it and runs these cases;
// the window's own run (without a server) skips them.
#include "shells/win32/windows_api.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "presenter/layout.h"
#include "presenter/texts.h"
#include "resource.h"
#include "shells/firmware_list/firmware_list_texts.h"
#include "util/utf.h"
#include "util/wide_text.h"
#include "window_harness.h"

namespace korvane::testing {
namespace {

using win32::Wide;

std::string Served() {
  const char* base = std::getenv("KORVANE_CATALOG_HTTP");
  return base != nullptr ? base : "";
}

std::wstring ItemText(HWND rows, int item, int column) {
  wchar_t text[256] = {};
  ListView_GetItemText(rows, item, column, text, 256);
  return text;
}

// Runs `step` on this thread every 50 ms, from whichever modal loop runs, until it says
// it is done.
std::function<bool()> pollStep;
void CALLBACK Poll(HWND, UINT, UINT_PTR id, DWORD) {
  if (pollStep && pollStep()) {
    KillTimer(nullptr, id);
    pollStep = nullptr;
  }
}

TEST(FirmwareList, TakesAServedFirmwareIntoTheWindow) {
  if (Served().empty()) GTEST_SKIP() << "needs the catalogue firmware_list_wine.py serves";
  WindowHarness harness;
  harness.host.SetCatalogSource(ChooseListSource(Served() + "fw/CATALOG.json"));
  std::wstring caption, origin, notes;
  std::vector<std::vector<std::wstring>> rows;
  harness.answer = [&](const SeenBox& box, HWND dialog) {
    if (box.caption != Wide(FromUtf8(kFirmwareListCaption))) return IDOK;
    caption = box.caption;
    pollStep = [&, dialog] {
      HWND list = GetDlgItem(dialog, IDC_FIRMWARE_ROWS);
      if (!IsWindowEnabled(list)) return false;  // the catalogue is still on its way
      for (int i = 0; i < ListView_GetItemCount(list); ++i) {
        rows.push_back({ItemText(list, i, 0), ItemText(list, i, 1), ItemText(list, i, 2)});
      }
      wchar_t text[1024] = {};
      GetDlgItemTextW(dialog, IDC_FIRMWARE_ORIGIN, text, 1024);
      origin = text;
      ListView_SetItemState(list, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      GetDlgItemTextW(dialog, IDC_FIRMWARE_NOTES, text, 1024);
      notes = text;
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);  // "Use this firmware"
      return true;
    };
    SetTimer(nullptr, 0, 50, Poll);
    return 0;
  };
  std::wstring aboutItem, lastItem;
  UINT lastId = 0;
  bool sendShown = false, selectShown = true;
  harness.Run([&](HWND window) {
    HMENU menu = GetSystemMenu(window, FALSE);
    const int count = GetMenuItemCount(menu);
    wchar_t item[128] = {};
    GetMenuStringW(menu, static_cast<UINT>(count - 2), item, 128, MF_BYPOSITION);
    aboutItem = item;
    GetMenuStringW(menu, static_cast<UINT>(count - 1), item, 128, MF_BYPOSITION);
    lastItem = item;
    lastId = GetMenuItemID(menu, count - 1);
    // As the menu sends it; back once the list has closed.
    SendMessageW(window, WM_SYSCOMMAND, lastId, 0);
    sendShown = IsWindowVisible(GetDlgItem(window, kSendLabel)) != FALSE;
    selectShown = IsWindowVisible(GetDlgItem(window, kSelectLabel)) != FALSE;
    PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(aboutItem, Wide(kAboutMenuText));
  EXPECT_EQ(lastItem, Wide(kFirmwareMenuText));
  EXPECT_EQ(lastId, kFirmwareListCommand);
  EXPECT_EQ(caption, L"Firmware updates");
  EXPECT_EQ(rows, (std::vector<std::vector<std::wstring>>{{L"V 1.06-C", L"2026-12-15", L""},
                                                           {L"V 1.05-C", L"2026-06-02", L""}}));
  EXPECT_EQ(origin, Wide(FromUtf8(Served() + "fw/CATALOG.json: catalogue fetched just now")));
  EXPECT_EQ(notes, L"Shows the charge in steps of 5%.\r\n\r\n按 5% 显示电量。");
  EXPECT_EQ(harness.window.uiMode, UiMode::SendData);
  EXPECT_TRUE(sendShown);
  EXPECT_FALSE(selectShown);
  EXPECT_EQ(harness.window.firmwarePath, u"kv-1.05-C.tp");
}

}  // namespace
}  // namespace korvane::testing
