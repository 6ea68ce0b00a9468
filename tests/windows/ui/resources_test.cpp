// The resources compiled into the program, read back as Windows reads them.
#include "shells/win32/windows_api.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "korvane_version.h"
#include "resource.h"
#include "presenter/layout.h"
#include "presenter/texts.h"
#include "util/wide_text.h"

namespace korvane::testing {
namespace {

using win32::Wide;

// A null name means the running executable, so the resources read here are those linked into the
// test program.
HINSTANCE Module() { return GetModuleHandleW(nullptr); }

// Gives an empty string when the resource is missing, so callers check the size before they index
// into it.
std::string ResourceBytes(LPCWSTR type, int id) {
  HRSRC found = FindResourceW(Module(), MAKEINTRESOURCEW(id), type);
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(Module(), found);
  const char* data = static_cast<const char*>(LockResource(loaded));
  // The length comes from the resource, as the data may contain zero bytes. The locked memory
  // belongs to the module and needs no release; the string is a copy.
  return std::string(data, SizeofResource(Module(), found));
}

// Holds copies, not window handles, so it stays valid after the dialog is destroyed.
struct ControlSeen {
  int id;
  std::wstring className;
  LONG style;
  std::wstring text;
};

// The controls of a dialog template in their order, from a hidden modeless instance.
std::vector<ControlSeen> TemplateControls(int templateId, HWND* dialogOut = nullptr) {
  // The procedure handles nothing, so the window shows what the template alone sets. If creation
  // fails, the handle is null and the list comes back empty.
  HWND dialog = CreateDialogParamW(
      Module(), MAKEINTRESOURCEW(templateId), nullptr,
      [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  std::vector<ControlSeen> controls;
  // A dialog creates its controls in template order, and walking from the first child through the
  // next siblings keeps that order.
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t className[64] = {}, text[256] = {};
    GetClassNameW(child, className, 64);
    GetWindowTextW(child, text, 256);
    controls.push_back({GetDlgCtrlID(child), className,
                        static_cast<LONG>(GetWindowLongPtrW(child, GWL_STYLE)), text});
  }
  // A caller that asks for the dialog takes it over and must destroy it; otherwise it ends here.
  if (dialogOut != nullptr) {
    *dialogOut = dialog;
  } else {
    DestroyWindow(dialog);
  }
  return controls;
}

// Windows ignores case in class names and may report "Static" where the template says "static", so
// names are lowered before comparing.
std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(towlower(c));
  return s;
}

TEST(Resources, MainTemplateIsAFixedPopUpWithATaskbarButton) {
  HWND dialog = nullptr;
  // Only the window is wanted here, so the returned list is dropped.
  TemplateControls(IDD_KORVANECHARGER_DIALOG, &dialog);
  ASSERT_NE(dialog, nullptr);
  const LONG_PTR style = GetWindowLongPtrW(dialog, GWL_STYLE);
  const LONG_PTR exStyle = GetWindowLongPtrW(dialog, GWL_EXSTYLE);
  for (LONG_PTR wanted : {LONG_PTR{WS_POPUP}, LONG_PTR{WS_CAPTION}, LONG_PTR{WS_SYSMENU},
                          LONG_PTR{WS_MINIMIZEBOX}, LONG_PTR{DS_MODALFRAME}}) {
    // Compared with the whole value, not with zero: WS_CAPTION is made of two bits, and one of
    // them alone is just a border.
    EXPECT_EQ(style & wanted, wanted) << std::hex << wanted;
  }
  EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
  EXPECT_EQ(style & WS_THICKFRAME, 0);
  EXPECT_EQ(exStyle & WS_EX_APPWINDOW, WS_EX_APPWINDOW);
  wchar_t caption[128] = {};
  GetWindowTextW(dialog, caption, 128);
  // This is the template's own caption. The running window is checked against kWindowTitle
  // instead.
  EXPECT_EQ(std::wstring(caption), Wide(kTemplateCaption));
  DestroyWindow(dialog);
}

TEST(Resources, MainTemplateListsItsControlsInOrderWithTheirKinds) {
  struct Expected {
    int id;
    const wchar_t* className;
    LONG typeBits;  // SS_TYPEMASK part for statics, BS_TYPEMASK part for buttons
    bool visible;
    const wchar_t* text;
  };
  // The order is that of the template, not of the numbers: 1006 comes before 1005, and 1008 before
  // 1007.
  const Expected expected[] = {
      {1000, L"static", SS_CENTER, true, L""},
      {1001, L"static", SS_BITMAP, true, L""},
      {1002, L"static", SS_BITMAP, true, L""},
      {1003, L"static", SS_LEFT, true, L"静态"},
      {1004, L"button", BS_GROUPBOX, false, L""},
      {1006, L"static", SS_CENTER, true, L""},
      {1005, L"static", SS_BITMAP, true, L""},
      {1008, L"static", SS_BITMAP, true, L""},
      {1007, L"button", BS_GROUPBOX, false, L""},
  };
  const auto controls = TemplateControls(IDD_KORVANECHARGER_DIALOG);
  ASSERT_EQ(controls.size(), std::size(expected));
  for (std::size_t i = 0; i < controls.size(); ++i) {
    SCOPED_TRACE("control " + std::to_string(expected[i].id));
    EXPECT_EQ(controls[i].id, expected[i].id);
    EXPECT_EQ(Lower(controls[i].className), expected[i].className);
    // The low style bits depend on the class: the value 1 is SS_CENTER on a static but
    // BS_DEFPUSHBUTTON on a button, so each class needs its own mask.
    const LONG mask = Lower(controls[i].className) == L"static" ? SS_TYPEMASK : BS_TYPEMASK;
    EXPECT_EQ(controls[i].style & mask, expected[i].typeBits);
    // The style bit is read, not IsWindowVisible, which would also depend on the parent being
    // shown.
    EXPECT_EQ((controls[i].style & WS_VISIBLE) != 0, expected[i].visible);
    // Statics pass clicks through to the window only without SS_NOTIFY; nothing takes
    // the focus.
    EXPECT_EQ(controls[i].style & (SS_NOTIFY | WS_TABSTOP), 0);
    // The title of a bitmap static refers to a picture and is not text to show, so it is not
    // compared.
    if (expected[i].typeBits != SS_BITMAP) {
      EXPECT_EQ(controls[i].text, expected[i].text);
    }
  }
}

TEST(Resources, AboutTemplateHasItsCaptionTextsAndDefaultButton) {
  HWND dialog = nullptr;
  const auto controls = TemplateControls(IDD_ABOUTBOX, &dialog);
  ASSERT_NE(dialog, nullptr);
  wchar_t caption[128] = {};
  GetWindowTextW(dialog, caption, 128);
  EXPECT_EQ(std::wstring(caption), Wide(kAboutCaption));
  const LONG_PTR style = GetWindowLongPtrW(dialog, GWL_STYLE);
  EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME),
            WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
  // The controls are already copied, so the window can go before the checks below, which may leave
  // the test early.
  DestroyWindow(dialog);

  // The checks below use fixed positions, so the count has to be right first.
  ASSERT_EQ(controls.size(), 5u);
  EXPECT_EQ(controls[0].style & SS_TYPEMASK, SS_ICON);
  EXPECT_EQ(controls[1].text, Wide(kAboutLine1));
  // Without SS_NOPREFIX an ampersand in the text would be taken as a mnemonic mark and not shown.
  EXPECT_EQ(controls[1].style & SS_NOPREFIX, SS_NOPREFIX);
  EXPECT_EQ(controls[2].text, Wide(kAboutLine2));
  EXPECT_EQ(controls[3].id, IDOK);
  EXPECT_EQ(controls[3].text, Wide(kAboutOk));
  EXPECT_EQ(controls[3].style & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  // The line the box fills in with where the update history is kept.
  EXPECT_EQ(controls[4].id, IDC_ABOUT_HISTORY);
  EXPECT_EQ(controls[4].style & SS_NOPREFIX, SS_NOPREFIX);
}

TEST(Resources, AboutMenuStringMatchesTheWindowsText) {
  wchar_t text[128] = {};
  // LoadStringW returns the number of characters copied, and 0 when the string is missing.
  ASSERT_GT(LoadStringW(Module(), IDS_ABOUTBOX, text, 128), 0);
  EXPECT_EQ(std::wstring(text), Wide(kAboutMenuText));
}

TEST(Resources, PicturesHaveTheirSizesAndDepth) {
  struct Expected {
    int id;
    LONG width, height;
  };
  for (const Expected& e : {Expected{IDB_BACKGROUND, 600, 450}, Expected{IDB_LAMP_LIT, 26, 24},
                            Expected{IDB_LAMP_UNLIT, 26, 24}, Expected{IDB_LABEL_SELECT, 175, 13},
                            Expected{IDB_LABEL_SEND, 175, 13}}) {
    SCOPED_TRACE("picture " + std::to_string(e.id));
    const std::string bytes = ResourceBytes(RT_BITMAP, e.id);
    // A bitmap resource begins straight with this header; the file header of a .bmp is not stored.
    ASSERT_GE(bytes.size(), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER header;
    // Copied out, because a string's bytes need not be aligned for the structure.
    std::memcpy(&header, bytes.data(), sizeof header);
    EXPECT_EQ(header.biWidth, e.width);
    // A negative height means the rows are stored from the top down; either order is accepted.
    EXPECT_EQ(std::abs(header.biHeight), e.height);
    EXPECT_EQ(header.biBitCount, 24);
    EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
  }
}

TEST(Resources, IconGroupHoldsOne48PixelImageAt32Bits) {
  const std::string bytes = ResourceBytes(RT_GROUP_ICON, IDI_APP);
  // The group is a 6-byte header followed by 14 bytes for each image, so this is the least that
  // holds one.
  ASSERT_GE(bytes.size(), 6u + 14u);
  // Reads a little-endian 16-bit value: the bytes 0x20, 0x00 give 32. The casts keep bytes from
  // 0x80 up from turning negative.
  auto word = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) |
                                 (static_cast<unsigned char>(bytes[at + 1]) << 8));
  };
  EXPECT_EQ(word(2), 1u);  // an icon, not a cursor
  ASSERT_EQ(word(4), 1u);  // one image
  // The first image's entry starts at byte 6, with width and height in one byte each.
  EXPECT_EQ(static_cast<unsigned char>(bytes[6]), 48);
  EXPECT_EQ(static_cast<unsigned char>(bytes[7]), 48);
  EXPECT_EQ(word(6 + 6), 32u);  // bits per pixel
  EXPECT_NE(LoadIconW(Module(), MAKEINTRESOURCEW(IDI_APP)), nullptr);
}

TEST(Resources, VersionRecordIs1001InChinesePrc) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The pointer leads into info's buffer, which must outlive its use.
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // Each half packs two 16-bit numbers: 0x00010000 is 1.0 and 0x00000001 is 0.1, together 1.0.0.1.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  // The length is in bytes: one language and code page pair takes two words, or 4 bytes.
  ASSERT_GE(length, 4u);
  EXPECT_EQ(translation[0], MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED));
}

// The product version text is the program's version, from the project's version; the
// fixed versions above stay as they are.
TEST(Resources, ProductVersionTextIsTheProgramVersion) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  DWORD ignored = 0;
  std::vector<char> info(GetFileVersionInfoSizeW(path, &ignored));
  // The size is 0 when the program has no version record, which leaves the buffer empty.
  ASSERT_FALSE(info.empty());
  ASSERT_TRUE(GetFileVersionInfoW(path, 0, static_cast<DWORD>(info.size()), info.data()));
  wchar_t* text = nullptr;
  UINT length = 0;
  // The block name is the language and code page in hexadecimal: 0804 is simplified Chinese, 04b0
  // is 1200, Unicode. A record under another language would not be found.
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\080404b0\\ProductVersion",
                             reinterpret_cast<void**>(&text), &length));
  const std::string expected = KORVANE_VERSION;
  // Widened character by character, which is right as long as the version is plain ASCII.
  EXPECT_EQ(std::wstring(text), std::wstring(expected.begin(), expected.end()));
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\080404b0\\FileVersion",
                             reinterpret_cast<void**>(&text), &length));
  EXPECT_EQ(std::wstring(text), L"1.0.0.1");
}

TEST(Resources, ManifestRunsAsInvokerWithCommonControls6) {
  // Windows looks for an executable's own manifest under the number 1.
  const std::string manifest = ResourceBytes(RT_MANIFEST, 1);
  ASSERT_FALSE(manifest.empty());
  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
  EXPECT_NE(manifest.find("uiAccess=\"false\""), std::string::npos);
  // These are exact text searches: name and version must stand in this order with one space
  // between, so even reformatting the manifest would fail the test.
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
            std::string::npos);
}

}  // namespace
}  // namespace korvane::testing
