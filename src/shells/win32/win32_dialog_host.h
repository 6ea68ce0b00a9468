// The main window's requests carried out with the Win32 user interface and GDI calls.
// The host is made before its window exists (the window object loads its icon in its
// constructor); the dialog procedure attaches it when the window is created and
// detaches it when the window goes.
#pragma once

#include "shells/win32/windows_api.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "link/sleep_inhibitor.h"
#include "presenter/dialog_host.h"
#include "shells/firmware_list/background_work.h"
#include "shells/firmware_list/list_source.h"
#include "shells/win32/control_accessibility.h"

namespace korvane::win32 {

class Win32DialogHost final : public DialogHost {
 public:
  explicit Win32DialogHost(HINSTANCE instance);
  ~Win32DialogHost() override;
  Win32DialogHost(const Win32DialogHost&) = delete;
  Win32DialogHost& operator=(const Win32DialogHost&) = delete;

  // The window's life: the lamp pictures are loaded once on attaching and released on
  // detaching, so no paint adds to the pictures the program holds.
  void Attach(HWND window);
  // Where the update history is kept: the About box names it, the firmware list marks
  // the last failed update's file from it.
  void SetHistoryFile(std::wstring path) { historyFile_ = std::move(path); }
  // Where the firmware list comes from (--catalog); the maker's catalogue unless set.
  void SetCatalogSource(ListSourceChoice choice) { catalogSource_ = std::move(choice); }
  // A seam for tests; unset, the list fetches through the system's fetcher from the
  // source chosen with SetCatalogSource.
  std::function<ListSource()> listSource;
  void Detach();
  HWND Window() const { return window_; }

  // The device context of the paint under way, set between BeginPaint and EndPaint.
  void SetPaintContext(HDC dc) { paintDc_ = dc; }

  // Pictures loaded and released so far, for the checks that painting holds no more
  // pictures the longer it runs.
  int PictureLoads() const { return pictureLoads_; }
  int PictureReleases() const { return pictureReleases_; }

  // What a box without a caption shows: the program's name, as the platform's own
  // default would be.
  std::wstring ApplicationName() const;

  // What keeps the computer awake during a transfer; unset, nothing does.
  void SetSleepInhibitor(SleepInhibitor* inhibitor) { sleepInhibitor_ = inhibitor; }

  IconHandle LoadAppIcon() override;
  bool AddAboutMenuItem(std::u16string_view text) override;
  bool AddFirmwareMenuItem(std::u16string_view text) override;
  void SetIcons(IconHandle icon) override;
  void SetTitle(std::u16string_view title) override;
  void SetOuterSize(Size size) override;
  void MoveControl(const ControlPlacement& placement) override;
  void ShowControl(int id, bool visible) override;
  void SetControlText(int id, std::u16string_view text) override;
  void SetLampPicture(int id, LampPicture picture) override;

  bool IsMinimised() override;
  Size ClientSize() override;
  Size IconSize() override;
  void EraseIconBackground() override;
  void DrawAppIcon(std::int32_t x, std::int32_t y) override;
  void DrawBackground(Size client) override;
  void InvalidateRect(const Rect& area, bool erase) override;
  void UpdateWindow() override;

  int MessageBox(std::u16string_view text, std::optional<std::u16string_view> caption,
                 std::uint32_t type) override;
  void ShowAboutBox() override;
  std::optional<CatalogFirmware> ChooseCatalogFirmware(const std::optional<FirmwareVersion>& charger) override;
  std::optional<std::u16string> ChooseFile(const FileDialogSettings& settings) override;
  void RememberUpdateFile(std::u16string_view path) override;

  void SetTimer(std::uint32_t id, std::uint32_t periodMs) override;
  void KillTimer(std::uint32_t id) override;
  void PumpWaitingMessages() override;

  void OpenWebAddress(std::u16string_view address) override;
  void SetHandCursor() override;
  void KeepSystemAwake(bool awake) override { KeepAwakeWith(sleepInhibitor_, awake); }

 private:
  HBITMAP LoadPicture(int id);
  std::wstring historyFile_;
  void ReleasePicture(HBITMAP picture);
  // A picture a lamp gave back when it took a new one: ours stay until detaching, any
  // other (the one the template put there) goes now.
  void ReleaseReturnedPicture(HANDLE previous);
  // What a screen reader is told of a control whose picture or emptiness says nothing.
  std::optional<ControlDescription> Describe(int id) const;

  HINSTANCE instance_;
  HWND window_ = nullptr;
  HDC paintDc_ = nullptr;
  HICON appIcon_ = nullptr;
  HBITMAP litLamp_ = nullptr;
  HBITMAP unlitLamp_ = nullptr;
  int pictureLoads_ = 0;
  int pictureReleases_ = 0;
  SleepInhibitor* sleepInhibitor_ = nullptr;
  std::map<int, LampPicture> lamps_;
  ControlAccessibility accessibility_;
  ListSourceChoice catalogSource_ = ChooseListSource("");
  // The list's fetches and downloads; a list closed before its work ended leaves it here
  // until it ends.
  WorkerThreads listWork_;
};

}  // namespace korvane::win32
