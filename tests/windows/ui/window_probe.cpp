// A small helper for the end-to-end test, run under the same Wine as the program: it
// reports where a window's client area lies on the screen, what its controls show, and
// which buttons a modal box offers, so that the test can click them with real pointer
// input. It changes nothing, except `settext`, which types a file name into the file
// dialog's name field, and `close`, which asks the window to close as its close box
// would.
//
//   window_probe window TITLE        client and outer rectangles, control texts, visibility
//   window_probe box CAPTION         a dialog box's text and its buttons' screen rectangles
//   window_probe settext CAPTION TEXT
//   window_probe close TITLE
//   window_probe name TITLE ID         the name a screen reader is given for control ID
// Exit status 0 when the window was found, 3 when it was not.
#define UNICODE
#define _UNICODE
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kNotFound = 3;

void Print(const std::wstring& line) {
  // UTF-8 so that the test reads Chinese texts as they are.
  const int size = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, bytes.data(), size, nullptr, nullptr);
  std::fputs(bytes.c_str(), stdout);
  std::fputc('\n', stdout);
}

std::wstring Text(HWND hwnd) {
  wchar_t text[1024] = {};
  GetWindowTextW(hwnd, text, 1024);
  return text;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t name[128] = {};
  GetClassNameW(hwnd, name, 128);
  return name;
}

std::wstring Rect(const RECT& r) {
  return std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " +
         std::to_wstring(r.right - r.left) + L" " + std::to_wstring(r.bottom - r.top);
}

// A visible top-level dialog window with this caption.
HWND FindDialog(const std::wstring& caption) {
  struct Search {
    const std::wstring* caption;
    HWND found;
  } search{&caption, nullptr};
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        if (IsWindowVisible(hwnd) && ClassOf(hwnd) == L"#32770" && Text(hwnd) == *s->caption) {
          s->found = hwnd;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<HWND> Descendants(HWND parent) {
  std::vector<HWND> all;
  EnumChildWindows(
      parent,
      [](HWND hwnd, LPARAM param) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  return all;
}

int ShowWindowState(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  RECT outer{};
  GetWindowRect(window, &outer);
  Print(L"client " + Rect(client));
  Print(L"outer " + Rect(outer));
  Print(L"enabled " + std::to_wstring(IsWindowEnabled(window) ? 1 : 0));
  for (int id = 1000; id <= 1008; ++id) {
    HWND control = GetDlgItem(window, id);
    if (control == nullptr) continue;
    Print(L"visible " + std::to_wstring(id) + L" " + std::to_wstring(IsWindowVisible(control) ? 1 : 0));
    Print(L"text " + std::to_wstring(id) + L" " + Text(control));
  }
  return 0;
}

int ShowBox(HWND box) {
  for (HWND child : Descendants(box)) {
    if (!IsWindowVisible(child)) continue;
    const std::wstring kind = ClassOf(child);
    RECT r{};
    GetWindowRect(child, &r);
    if (_wcsicmp(kind.c_str(), L"Button") == 0) {
      Print(L"button " + std::to_wstring(GetDlgCtrlID(child)) + L" " + Rect(r) + L" " + Text(child));
    } else if (_wcsicmp(kind.c_str(), L"Static") == 0 && !Text(child).empty()) {
      Print(L"static " + std::to_wstring(GetDlgCtrlID(child)) + L" " + Text(child));
    }
  }
  return 0;
}

// The file name field of an open-file dialog: the first edit control, which sits in
// the name combo box on the Explorer-style dialog.
int SetFileName(HWND box, const std::wstring& text) {
  for (HWND child : Descendants(box)) {
    if (_wcsicmp(ClassOf(child).c_str(), L"Edit") == 0 && IsWindowVisible(child)) {
      SendMessageW(child, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
      return 0;
    }
  }
  return kNotFound;
}

// Asked as a screen reader asks, from another process: the window's own code answers.
int ShowAccessibleName(HWND window, int id) {
  HWND control = GetDlgItem(window, id);
  if (control == nullptr) return kNotFound;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IAccessible* object = nullptr;
  int status = kNotFound;
  if (SUCCEEDED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                           reinterpret_cast<void**>(&object)))) {
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    if (object->get_accName(self, &name) == S_OK && name != nullptr) {
      Print(std::wstring(name, SysStringLen(name)));
      SysFreeString(name);
      status = 0;
    }
    object->Release();
  }
  CoUninitialize();
  return status;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fputs("usage: window_probe window|box|settext|close|name NAME [TEXT|ID]\n", stderr);
    return 2;
  }
  const std::wstring command = argv[1];
  const bool mainWindow = command == L"window" || command == L"close" || command == L"name";
  HWND window = mainWindow ? FindWindowW(nullptr, argv[2]) : FindDialog(argv[2]);
  if (window == nullptr) return kNotFound;
  if (command == L"window") return ShowWindowState(window);
  if (command == L"box") return ShowBox(window);
  if (command == L"settext" && argc >= 4) return SetFileName(window, argv[3]);
  if (command == L"name" && argc >= 4) return ShowAccessibleName(window, _wtoi(argv[3]));
  if (command == L"close") {
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
  }
  return 2;
}
