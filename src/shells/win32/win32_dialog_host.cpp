#include "shells/win32/win32_dialog_host.h"

#include <oleacc.h>
#include <shellapi.h>

#include <vector>

#include "resource.h"
#include "history/last_failed_update.h"
#include "presenter/accessible_names.h"
#include "presenter/layout.h"
#include "shells/win32/about_dialog.h"
#include "shells/win32/file_dialog.h"
#include "shells/win32/file_dialog_folder.h"
#include "shells/win32/firmware_list_dialog.h"
#include "util/wide_text.h"

namespace korvane::win32 {

static_assert(IDC_VERSION_TEXT == kVersionText && IDC_USB_LAMP == kUsbLamp &&
                  IDC_CHARGER_LAMP == kChargerLamp && IDC_MESSAGE_LINE == kMessageLine &&
                  IDC_LINK_GROUP == kLinkGroup && IDC_SELECT_LABEL == kSelectLabel &&
                  IDC_PROGRESS_TEXT == kProgressText && IDC_LAMP_GROUP == kLampGroup &&
                  IDC_SEND_LABEL == kSendLabel,
              "the dialog template and the window logic name the controls alike");
static_assert(IDM_ABOUTBOX == kAboutCommand, "the About item carries the About command");
static_assert(IDM_FIRMWARE_LIST == kFirmwareListCommand, "the firmware item carries the list's command");
static_assert(kIdOk == IDOK && kIdCancel == IDCANCEL && kMbOkCancel == MB_OKCANCEL &&
                  kMbIconError == MB_ICONERROR && kMbIconWarning == MB_ICONWARNING,
              "box types and answers pass unchanged");

Win32DialogHost::Win32DialogHost(HINSTANCE instance) : instance_(instance) {}

Win32DialogHost::~Win32DialogHost() { Detach(); }

void Win32DialogHost::Attach(HWND window) {
  window_ = window;
  if (litLamp_ == nullptr) litLamp_ = LoadPicture(IDB_LAMP_LIT);
  if (unlitLamp_ == nullptr) unlitLamp_ = LoadPicture(IDB_LAMP_UNLIT);
  lamps_ = {{IDC_USB_LAMP, LampPicture::Unlit}, {IDC_CHARGER_LAMP, LampPicture::Unlit}};
  static constexpr int kDescribed[] = {IDC_USB_LAMP,      IDC_CHARGER_LAMP, IDC_MESSAGE_LINE,
                                       IDC_PROGRESS_TEXT, IDC_SELECT_LABEL, IDC_SEND_LABEL,
                                       IDC_LINK_GROUP};
  accessibility_.Attach(window, kDescribed, static_cast<int>(std::size(kDescribed)),
                        [this](int id) { return Describe(id); });
}

std::optional<ControlDescription> Win32DialogHost::Describe(int id) const {
  switch (id) {
    case IDC_USB_LAMP:
    case IDC_CHARGER_LAMP: {
      const auto lamp = lamps_.find(id);
      const LampPicture picture = lamp == lamps_.end() ? LampPicture::Unlit : lamp->second;
      return ControlDescription{Wide(LampStatusText(id, picture)), ROLE_SYSTEM_STATICTEXT};
    }
    case IDC_MESSAGE_LINE:
    case IDC_PROGRESS_TEXT:
      // Status lines, named by what they say now.
      return ControlDescription{{}, ROLE_SYSTEM_STATUSBAR};
    case IDC_SELECT_LABEL:
      return ControlDescription{Wide(kSelectLabelName), ROLE_SYSTEM_PUSHBUTTON, IDM_ACTIVATE_ACTION, L"Ctrl+O"};
    case IDC_SEND_LABEL:
      return ControlDescription{Wide(kSendLabelName), ROLE_SYSTEM_PUSHBUTTON, IDM_ACTIVATE_ACTION, L"Ctrl+U"};
    case IDC_LINK_GROUP:
      // The group box marks the link's area; it stands for the link it is never drawn over.
      return ControlDescription{Wide(kLinkName), ROLE_SYSTEM_PUSHBUTTON, IDM_OPEN_SUPPORT_PAGE, {}, true};
    default:
      return std::nullopt;
  }
}

void Win32DialogHost::Detach() {
  accessibility_.Detach();
  if (window_ != nullptr) {
    // The lamps let go of our pictures before they are released, so that neither a
    // lamp nor we release a picture the other still uses.
    for (int id : {IDC_USB_LAMP, IDC_CHARGER_LAMP}) {
      ReleaseReturnedPicture(reinterpret_cast<HANDLE>(
          SendDlgItemMessageW(window_, id, STM_SETIMAGE, IMAGE_BITMAP, 0)));
    }
  }
  ReleasePicture(litLamp_);
  ReleasePicture(unlitLamp_);
  litLamp_ = unlitLamp_ = nullptr;
  window_ = nullptr;
}

HBITMAP Win32DialogHost::LoadPicture(int id) {
  HBITMAP picture = LoadBitmapW(instance_, MAKEINTRESOURCEW(id));
  if (picture != nullptr) ++pictureLoads_;
  return picture;
}

void Win32DialogHost::ReleasePicture(HBITMAP picture) {
  if (picture != nullptr && DeleteObject(picture)) ++pictureReleases_;
}

void Win32DialogHost::ReleaseReturnedPicture(HANDLE previous) {
  if (previous == nullptr || previous == litLamp_ || previous == unlitLamp_) return;
  DeleteObject(previous);
}

std::wstring Win32DialogHost::ApplicationName() const {
  std::vector<wchar_t> path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return L"KorvaneChargerUpdate";
    if (length < path.size()) break;
    path.resize(path.size() * 2);
  }
  std::wstring name(path.data());
  name.erase(0, name.find_last_of(L"\\/") + 1);  // npos + 1 is 0: no folder, nothing erased
  if (const std::size_t dot = name.rfind(L'.'); dot != std::wstring::npos && dot > 0) {
    name.erase(dot);
  }
  return name;
}

IconHandle Win32DialogHost::LoadAppIcon() {
  appIcon_ = LoadIconW(instance_, MAKEINTRESOURCEW(IDI_APP));
  return reinterpret_cast<IconHandle>(appIcon_);
}

bool Win32DialogHost::AddAboutMenuItem(std::u16string_view text) {
  HMENU menu = GetSystemMenu(window_, FALSE);
  if (menu == nullptr) return false;
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, Wide(text).c_str());
  return true;
}

bool Win32DialogHost::AddFirmwareMenuItem(std::u16string_view text) {
  HMENU menu = GetSystemMenu(window_, FALSE);
  if (menu == nullptr) return false;
  AppendMenuW(menu, MF_STRING, IDM_FIRMWARE_LIST, Wide(text).c_str());
  return true;
}

void Win32DialogHost::SetIcons(IconHandle icon) {
  SendMessageW(window_, WM_SETICON, ICON_BIG, static_cast<LPARAM>(icon));
  SendMessageW(window_, WM_SETICON, ICON_SMALL, static_cast<LPARAM>(icon));
}

void Win32DialogHost::SetTitle(std::u16string_view title) {
  SetWindowTextW(window_, Wide(title).c_str());
}

void Win32DialogHost::SetOuterSize(Size size) {
  // HWND_BOTTOM goes unused under SWP_NOZORDER; the window keeps its place in the stack.
  SetWindowPos(window_, HWND_BOTTOM, 0, 0, size.width, size.height, SWP_NOZORDER);
}

void Win32DialogHost::MoveControl(const ControlPlacement& p) {
  MoveWindow(GetDlgItem(window_, p.id), p.x, p.y, p.width, p.height, TRUE);
}

void Win32DialogHost::ShowControl(int id, bool visible) {
  ShowWindow(GetDlgItem(window_, id), visible ? SW_SHOW : SW_HIDE);
}

void Win32DialogHost::SetControlText(int id, std::u16string_view text) {
  SetDlgItemTextW(window_, id, Wide(text).c_str());
}

void Win32DialogHost::SetLampPicture(int id, LampPicture picture) {
  HBITMAP shown = picture == LampPicture::Lit ? litLamp_ : unlitLamp_;
  ReleaseReturnedPicture(reinterpret_cast<HANDLE>(SendDlgItemMessageW(
      window_, id, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(shown))));
  const auto lamp = lamps_.find(id);
  if (lamp != lamps_.end() && lamp->second != picture) {
    lamp->second = picture;
    // The lamp's words changed with its picture; a listening screen reader reads them.
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, GetDlgItem(window_, id), OBJID_CLIENT, CHILDID_SELF);
  }
}

bool Win32DialogHost::IsMinimised() { return IsIconic(window_) != FALSE; }

Size Win32DialogHost::ClientSize() {
  RECT client{};
  GetClientRect(window_, &client);
  return {client.right - client.left, client.bottom - client.top};
}

Size Win32DialogHost::IconSize() {
  return {GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
}

void Win32DialogHost::EraseIconBackground() {
  SendMessageW(window_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(paintDc_), 0);
}

void Win32DialogHost::DrawAppIcon(std::int32_t x, std::int32_t y) { DrawIcon(paintDc_, x, y, appIcon_); }

void Win32DialogHost::DrawBackground(Size client) {
  HDC memory = CreateCompatibleDC(paintDc_);
  HBITMAP picture = LoadPicture(IDB_BACKGROUND);
  BITMAP description{};
  GetObjectW(picture, sizeof description, &description);
  HGDIOBJ previous = SelectObject(memory, picture);
  StretchBlt(paintDc_, 0, 0, client.width, client.height, memory, 0, 0, description.bmWidth,
             description.bmHeight, SRCCOPY);
  SelectObject(memory, previous);
  ReleasePicture(picture);
  DeleteDC(memory);
}

void Win32DialogHost::InvalidateRect(const Rect& area, bool erase) {
  const RECT rect{area.left, area.top, area.right, area.bottom};
  ::InvalidateRect(window_, &rect, erase ? TRUE : FALSE);
}

void Win32DialogHost::UpdateWindow() { ::UpdateWindow(window_); }

int Win32DialogHost::MessageBox(std::u16string_view text, std::optional<std::u16string_view> caption,
                                std::uint32_t type) {
  const std::wstring title = caption ? Wide(*caption) : ApplicationName();
  return MessageBoxW(window_, Wide(text).c_str(), title.c_str(), type);
}

void Win32DialogHost::ShowAboutBox() { ShowAboutDialog(instance_, window_, historyFile_); }

std::optional<CatalogFirmware> Win32DialogHost::ChooseCatalogFirmware(const std::optional<FirmwareVersion>& charger) {
  const ListContext context{charger, historyFile_.empty() ? std::nullopt : LastFailedUpdate(historyFile_)};
  return ShowFirmwareListDialog(instance_, window_, listSource ? listSource() : OpenListSource(catalogSource_),
                                context, listWork_);
}

std::optional<std::u16string> Win32DialogHost::ChooseFile(const FileDialogSettings& settings) {
  return ShowOpenFileDialog(window_, settings, FileDialogFolder());
}

void Win32DialogHost::RememberUpdateFile(std::u16string_view path) { RememberFolderOf(Wide(path)); }

void Win32DialogHost::SetTimer(std::uint32_t id, std::uint32_t periodMs) {
  ::SetTimer(window_, id, periodMs, nullptr);
}

void Win32DialogHost::KillTimer(std::uint32_t id) { ::KillTimer(window_, id); }

void Win32DialogHost::PumpWaitingMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) return;
    if (got == 0) {
      // A request to quit belongs to the loop that runs the program: hand it back.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Win32DialogHost::OpenWebAddress(std::u16string_view address) {
  ShellExecuteW(nullptr, nullptr, Wide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void Win32DialogHost::SetHandCursor() { SetCursor(LoadCursorW(nullptr, IDC_HAND)); }

}  // namespace korvane::win32
