// The main window on Win32 with real messages: routing, painting, colours, the system
// menu, modal boxes, and closing while a firmware update runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "presenter/layout.h"
#include "presenter/texts.h"
#include "util/wide_text.h"
#include "window_harness.h"

namespace korvane::testing {
namespace {

using win32::Wide;

// Packs client coordinates as a mouse message carries them: x in the low word of lParam, y in the
// high word.
constexpr LPARAM At(int x, int y) { return MAKELPARAM(x, y); }
constexpr LPARAM kInsideActionArea = At(440, 261);

// The buffer starts zeroed, so a control that does not exist reads as an empty string. Text longer
// than 511 characters is cut.
std::wstring ControlText(HWND window, int id) {
  wchar_t text[512] = {};
  GetDlgItemTextW(window, id, text, 512);
  return text;
}

// Asks the static control for the bitmap it shows now. The handle is only compared, to tell
// whether two paints used the same picture, and is not the caller's to delete.
HANDLE LampImage(HWND window, int id) {
  return reinterpret_cast<HANDLE>(SendDlgItemMessageW(window, id, STM_GETIMAGE, IMAGE_BITMAP, 0));
}

// RDW_UPDATENOW has the window and its controls painted before the call returns, so a test may
// read lamps, text or pixels on the very next line.
void PaintNow(HWND window) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// Posted, not sent, so the window is not ended in the middle of the callback: the message waits
// for the next turn of a message loop, and Run then gives IDCANCEL.
void Close(HWND window) { PostMessageW(window, WM_COMMAND, IDCANCEL, 0); }

// Each test gets a new fixture, so no window, box list or picture count carries over. The tests
// read the window inside the Run callback, while its handles are valid, and check the copied
// values after Run has returned.
class MainDialogTest : public ::testing::Test {
 protected:
  WindowHarness harness;
};

TEST_F(MainDialogTest, InitialisedWindowHasTitleSizeMenuAndTimer) {
  std::wstring title;
  RECT outer{};
  std::wstring aboutItem, lastItem;
  UINT aboutId = 0, lastId = 0, separatorType = 0;
  harness.Run([&](HWND window) {
    wchar_t text[128] = {};
    GetWindowTextW(window, text, 128);
    title = text;
    GetWindowRect(window, &outer);
    // FALSE asks for the window's own copy of the system menu. TRUE would reset it to the default
    // and drop the added items.
    HMENU menu = GetSystemMenu(window, FALSE);
    // The added items are counted from the end, because the number of standard items before them
    // is not the program's to fix.
    const int count = GetMenuItemCount(menu);
    // The separator, About, then "Firmware updates...".
    aboutId = GetMenuItemID(menu, count - 2);
    lastId = GetMenuItemID(menu, count - 1);
    wchar_t item[128] = {};
    GetMenuStringW(menu, static_cast<UINT>(count - 2), item, 128, MF_BYPOSITION);
    aboutItem = item;
    GetMenuStringW(menu, static_cast<UINT>(count - 1), item, 128, MF_BYPOSITION);
    lastItem = item;
    // cbSize must be set before the call, and fMask limits the answer to the item's type.
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    GetMenuItemInfoW(menu, static_cast<UINT>(count - 3), TRUE, &info);
    separatorType = info.fType;
    Close(window);
  });
  EXPECT_EQ(title, Wide(kWindowTitle));
  EXPECT_EQ(outer.right - outer.left, kOuterSize.width);
  EXPECT_EQ(outer.bottom - outer.top, kOuterSize.height);
  EXPECT_EQ(aboutId, kAboutCommand);
  EXPECT_EQ(aboutItem, Wide(kAboutMenuText));
  EXPECT_EQ(lastId, kFirmwareListCommand);
  EXPECT_EQ(lastItem, Wide(kFirmwareMenuText));
  // The type is a set of flags, so only the separator bit is compared.
  EXPECT_EQ(separatorType & MFT_SEPARATOR, static_cast<UINT>(MFT_SEPARATOR));
}

TEST_F(MainDialogTest, ControlsSitAtTheirClientRectangles) {
  std::vector<RECT> seen;
  harness.Run([&](HWND window) {
    for (const ControlPlacement& p : kControlPlacements) {
      RECT r{};
      GetWindowRect(GetDlgItem(window, p.id), &r);
      // GetWindowRect answers in screen coordinates, while the placements are relative to the
      // client area. The rectangle is converted as two points, its top left and bottom right
      // corners.
      MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
      seen.push_back(r);
    }
    Close(window);
  });
  // A difference in count has to stop the test here, since the loop below uses one index for both
  // lists.
  ASSERT_EQ(seen.size(), kControlPlacements.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const ControlPlacement& p = kControlPlacements[i];
    SCOPED_TRACE("control " + std::to_string(p.id));
    EXPECT_EQ(seen[i].left, p.x);
    EXPECT_EQ(seen[i].top, p.y);
    EXPECT_EQ(seen[i].right - seen[i].left, p.width);
    EXPECT_EQ(seen[i].bottom - seen[i].top, p.height);
  }
}

TEST_F(MainDialogTest, SystemCommandsOpenAboutOrGetDefaultHandling) {
  // 0x10 and 0x1F open the About box; SC_CLOSE is left to the default, which closes.
  const INT_PTR result = harness.Run([&](HWND window) {
    // Windows keeps the low four bits of a system command for itself, so they must be masked off
    // before comparing: 0x1F & 0xFFF0 is 0x10, the same command as the first.
    SendMessageW(window, WM_SYSCOMMAND, 0x10, 0);
    SendMessageW(window, WM_SYSCOMMAND, 0x1F, 0);
    // No Close follows, so Run returns only if the default handling turns this into a close.
    SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  });
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(harness.boxes.seen.size(), 2u);
  for (const SeenBox& box : harness.boxes.seen) EXPECT_EQ(box.caption, Wide(kAboutCaption));
}

TEST(MainDialogKeys, EnterAndEscapeEndTheWindow) {
  for (const WPARAM key : {WPARAM{VK_RETURN}, WPARAM{VK_ESCAPE}}) {
    SCOPED_TRACE(key);
    // A window ends with its first key, so each key needs a harness of its own.
    WindowHarness fresh;
    const INT_PTR result = fresh.Run([&](HWND window) {
      // Through the dialog's own keyboard handling, as a key press arrives.
      PostMessageW(window, WM_KEYDOWN, key, 0);
    });
    // The dialog keyboard handling turns Enter into IDOK and Escape into IDCANCEL. The key is the
    // only thing posted, so the result can come from nothing else.
    EXPECT_EQ(result, key == VK_RETURN ? IDOK : IDCANCEL);
  }
}

TEST_F(MainDialogTest, PaintsShowTheStatesWithoutHoldingMorePictures) {
  struct Row {
    UsbState usb;
    ChargerState charger;
    bool usbLit, chargerLit;
    std::u16string_view line;
  };
  // The charger lamp and the ready prompt need ChargerState::Ready; a charger that is NotReady
  // looks the same as an Unknown one.
  const Row rows[] = {
      {UsbState::Down, ChargerState::Unknown, false, false, kConnectPrompt},
      {UsbState::Up, ChargerState::NotReady, true, false, kConnectPrompt},
      {UsbState::Up, ChargerState::Ready, true, true, kReadyPrompt},
  };
  std::vector<std::wstring> lines;
  std::vector<std::pair<HANDLE, HANDLE>> images;
  HANDLE litImage = nullptr, unlitImage = nullptr;
  int heldAfterFirst = 0, heldAfterMany = 0;
  DWORD gdiAfterFirst = 0, gdiAfterMany = 0;
  harness.Run([&](HWND window) {
    KillTimer(window, kMonitorTimerId);  // the states are the test's alone
    auto& monitor = harness.window.monitor;
    for (const Row& row : rows) {
      monitor.usbState = row.usb;
      monitor.chargerState = row.charger;
      PaintNow(window);
      lines.push_back(ControlText(window, kMessageLine));
      images.emplace_back(LampImage(window, kUsbLamp), LampImage(window, kChargerLamp));
    }
    // The reference handles come from the rows themselves: USB is up in row 2 and down in row 0.
    // Both lamps are then expected to share these two handles, and the checks after the loop make
    // sure the two differ.
    litImage = images[2].first;
    unlitImage = images[0].first;
    // Loads minus releases is the number of pictures held at this moment.
    heldAfterFirst = harness.host.PictureLoads() - harness.host.PictureReleases();
    gdiAfterFirst = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    // The two periods, 2 and 3, bring up all four lamp combinations: i = 0 lights only the
    // charger, 1 only USB, 2 neither and 3 both. A picture loaded anew at each paint would push
    // the counts up by hundreds.
    for (int i = 0; i < 1000; ++i) {
      monitor.usbState = (i % 2 == 1) ? UsbState::Up : UsbState::Down;
      monitor.chargerState = (i % 3 == 0) ? ChargerState::Ready : ChargerState::Unknown;
      PaintNow(window);
    }
    heldAfterMany = harness.host.PictureLoads() - harness.host.PictureReleases();
    gdiAfterMany = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    Close(window);
  });
  ASSERT_EQ(lines.size(), std::size(rows));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i], Wide(rows[i].line));
    EXPECT_EQ(images[i].first, rows[i].usbLit ? litImage : unlitImage);
    EXPECT_EQ(images[i].second, rows[i].chargerLit ? litImage : unlitImage);
  }
  EXPECT_NE(litImage, unlitImage);
  EXPECT_NE(litImage, nullptr);
  EXPECT_EQ(heldAfterFirst, 2);  // the lit and the unlit lamp, nothing else
  EXPECT_EQ(heldAfterMany, heldAfterFirst);
  // Wine answers 0 where it keeps no count; then only the host's own count speaks.
  if (gdiAfterFirst != 0) {
    // The process may gain an object or two for other reasons; a leak at every paint would show as
    // about a thousand.
    EXPECT_LE(gdiAfterMany, gdiAfterFirst + 2);
  }
  // Read after Run, when the window is gone; inside the callback two pictures were still held.
  EXPECT_EQ(harness.host.PictureLoads() - harness.host.PictureReleases(), 0)
      << "every picture is released with the window";
}

TEST_F(MainDialogTest, MinimisedPaintLeavesLampsAndMessageLineAlone) {
  HANDLE usbBefore = nullptr, usbAfter = nullptr;
  std::wstring lineBefore, lineAfter;
  bool minimised = false;
  harness.Run([&](HWND window) {
    KillTimer(window, kMonitorTimerId);
    // The first paint sets the baseline, with the harness's starting states and therefore the
    // connect prompt.
    PaintNow(window);
    usbBefore = LampImage(window, kUsbLamp);
    lineBefore = ControlText(window, kMessageLine);
    ShowWindow(window, SW_MINIMIZE);
    minimised = IsIconic(window) != FALSE;
    // These states would light both lamps and show the ready prompt in a normal paint, so
    // unchanged values mean the minimised paint left them alone.
    harness.window.monitor.usbState = UsbState::Up;
    harness.window.monitor.chargerState = ChargerState::Ready;
    // Sent directly, so the paint handler runs now and does not depend on Windows producing a
    // paint for a minimised window.
    SendMessageW(window, WM_PAINT, 0, 0);
    usbAfter = LampImage(window, kUsbLamp);
    lineAfter = ControlText(window, kMessageLine);
    // Restoring may repaint with the new states, so the values are read before it.
    ShowWindow(window, SW_RESTORE);
    Close(window);
  });
  ASSERT_TRUE(minimised);
  EXPECT_EQ(usbAfter, usbBefore);
  EXPECT_EQ(lineAfter, lineBefore);
  EXPECT_EQ(lineBefore, Wide(kConnectPrompt));
}

TEST_F(MainDialogTest, BackgroundFillsTheClientAreaFromPicture129) {
  struct Sample {
    int x, y;
  };
  const Sample samples[] = {{3, 3}, {300, 20}, {590, 440}, {20, 440}, {150, 200}};
  std::vector<std::pair<COLORREF, COLORREF>> seen;
  harness.Run([&](HWND window) {
    KillTimer(window, kMonitorTimerId);
    PaintNow(window);
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    // The test loads its own copy of the picture to compare with, and deletes it itself.
    HBITMAP picture = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(129));
    HGDIOBJ old = SelectObject(memory, picture);
    RECT client{};
    GetClientRect(window, &client);
    for (const Sample& s : samples) {
      // The picture is stretched over the client area: map the point back to it.
      const int px = s.x * 600 / client.right;
      // The division drops the fraction. In a client area 450 high the row stays as it is; were it
      // 440 high, y = 440 would map to row 450, one past the last row, 449.
      const int py = s.y * 450 / client.bottom;
      seen.emplace_back(GetPixel(screen, s.x, s.y), GetPixel(memory, px, py));
    }
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, old);
    DeleteObject(picture);
    DeleteDC(memory);
    ReleaseDC(window, screen);
    Close(window);
  });
  for (const auto& [shown, art] : seen) EXPECT_EQ(shown, art);
}

TEST_F(MainDialogTest, StaticControlsAreWhiteOnBlack) {
  COLORREF text = 0, background = 0;
  HBRUSH brush = nullptr, otherKind = nullptr;
  harness.Run([&](HWND window) {
    // The handler sets its colours on whatever context the message carries, so a memory context is
    // enough to read them back from.
    HDC dc = CreateCompatibleDC(nullptr);
    brush = reinterpret_cast<HBRUSH>(SendMessageW(window, WM_CTLCOLORSTATIC,
                                                  reinterpret_cast<WPARAM>(dc),
                                                  reinterpret_cast<LPARAM>(GetDlgItem(window, kMessageLine))));
    text = GetTextColor(dc);
    background = GetBkColor(dc);
    // The counter-check: a message for the dialog itself must not get the black brush meant for
    // static controls.
    otherKind = reinterpret_cast<HBRUSH>(SendMessageW(window, WM_CTLCOLORDLG,
                                                      reinterpret_cast<WPARAM>(dc),
                                                      reinterpret_cast<LPARAM>(window)));
    DeleteDC(dc);
    Close(window);
  });
  // Stock objects have one fixed handle, so comparing handles is enough.
  EXPECT_EQ(brush, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(text, RGB(255, 255, 255));
  EXPECT_EQ(background, RGB(0, 0, 0));
  EXPECT_NE(otherKind, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

TEST_F(MainDialogTest, PointerShowsTheHandOverTheActionArea) {
  HCURSOR over = nullptr;
  harness.Run([&](HWND window) {
    SendMessageW(window, WM_MOUSEMOVE, 0, kInsideActionArea);
    over = GetCursor();
    Close(window);
  });
  // System cursors are shared: loading IDC_HAND again gives the same handle, which makes the
  // comparison valid.
  EXPECT_EQ(over, LoadCursorW(nullptr, IDC_HAND));
}

TEST_F(MainDialogTest, ClickKeyFlagsReachTheWindowAsTheyCame) {
  // A plain click on the action area opens the file dialog; with Shift held nothing
  // opens. The file dialog is cancelled, which leaves no path.
  harness.answer = [](const SeenBox&, HWND) { return IDCANCEL; };
  // A path is set beforehand so that the cancelled dialog has something to empty.
  harness.window.firmwarePath = u"C:\\earlier.tp";
  UiMode modeAfter{};
  harness.Run([&](HWND window) {
    // Both clicks are sent, so each is fully handled, dialog included, before the next line runs.
    // If Shift were ignored, two boxes would be recorded.
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, kInsideActionArea);
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, kInsideActionArea);
    modeAfter = harness.window.uiMode;
    Close(window);
  });
  ASSERT_EQ(harness.boxes.seen.size(), 1u) << "one file dialog, for the plain click";
  EXPECT_TRUE(harness.window.firmwarePath.empty());
  EXPECT_EQ(modeAfter, UiMode::SelectFile);
}

// A charger that answers the update handshake and accepts every block.
void AnswerAsCharger(FakeSerialDevice& device, const std::vector<std::uint8_t>& written) {
  // Length alone tells the two kinds of write apart: handshake bytes come singly, blocks are
  // longer.
  if (written.size() == 1) {
    switch (written[0]) {
      case 0xD6: device.Queue({0xD7}); break;
      case 0xD7: device.Queue({0xD8}); break;
      default: device.Queue({0x00}); break;
    }
    return;
  }
  device.Queue({0x11});
}

TEST_F(MainDialogTest, CloseDuringAnUpdateWaitsForTheTransferToEnd) {
  // Five blocks of three bytes each: length 1, one content byte.
  const std::vector<std::uint8_t> image = {0, 1, 0xA1, 0, 1, 0xA2, 0, 1, 0xA3, 0, 1, 0xA4, 0, 1, 0xA5};
  const auto file = std::filesystem::temp_directory_path() / "korvane-close-during-update.tp";
  {
    // The inner scope closes the stream, so the whole file is on disk before the update reads it.
    std::ofstream out(file, std::ios::binary);
    // The file holds hexadecimal text, two digits a byte: 0xA1 is written as "A1", and the 15
    // bytes become 30 characters.
    for (std::uint8_t b : image) {
      char pair[3];
      std::snprintf(pair, sizeof pair, "%02X", b);
      out << pair;
    }
  }

  std::vector<std::uint8_t> blocks;
  bool visibleAtLastBlock = false, closeAskedBeforeLastBlock = false;
  // Declared out here because the write callback is set up before the window exists; Run's
  // callback fills it in.
  HWND window = nullptr;
  harness.device.onWrite = [&](FakeSerialDevice& device, const std::vector<std::uint8_t>& written) {
    if (written.size() > 1) {
      // The close arrives while the first block is on its way: the window takes it
      // where the update lets waiting messages run, before the next block.
      if (blocks.empty()) PostMessageW(window, WM_CLOSE, 0, 0);
      blocks.insert(blocks.end(), written.begin(), written.end());
      // With three bytes a block the total goes 3, 6, 9, 12, 15, so this holds only at the fifth
      // block.
      if (blocks.size() == image.size()) {
        // Both values are taken before the last block is answered, while the transfer still waits:
        // the window must be showing and the close already noted as pending.
        visibleAtLastBlock = IsWindowVisible(window) != FALSE;
        closeAskedBeforeLastBlock = harness.dialog.closeGate.ClosePending();
      }
    }
    AnswerAsCharger(device, written);
  };

  const INT_PTR result = harness.Run([&](HWND hwnd) {
    window = hwnd;
    // The monitor timer could replace the states set by hand below.
    KillTimer(hwnd, kMonitorTimerId);
    auto& uart = harness.window.uart;
    auto& monitor = harness.window.monitor;
    harness.device.isOpen = true;
    uart.portHandle = FakeSerialDevice::kHandle;
    uart.portOpen = 1;
    monitor.usbState = UsbState::Up;
    monitor.chargerState = ChargerState::Ready;
    harness.window.firmwarePath = win32::FromWide(file.wstring());
    // In SendData a click on the action area starts the update; in SelectFile it would open the
    // file dialog.
    harness.window.SetUiMode(UiMode::SendData);
    // Posted, so the update starts from the window's own loop after this callback has returned. No
    // Close follows: the WM_CLOSE posted at the first block has to end the window.
    PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, kInsideActionArea);
  });
  std::filesystem::remove(file);

  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(blocks, image) << "every block went out";
  EXPECT_TRUE(visibleAtLastBlock);
  EXPECT_TRUE(closeAskedBeforeLastBlock);
  ASSERT_FALSE(harness.boxes.seen.empty());
  // The first box is the question before the transfer, which the harness must confirm for any
  // block to go out.
  EXPECT_EQ(harness.boxes.seen.front().text, L"Install Update?");
}

}  // namespace
}  // namespace korvane::testing
