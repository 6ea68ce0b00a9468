// Carries out the window object's requests with Qt Widgets: control texts and pictures,
// painting, modal boxes with their own event loops, the file dialog, timers, the web page
// and the cursor.
#pragma once

#include <QPainter>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "link/sleep_inhibitor.h"
#include "presenter/dialog_host.h"
#include "shells/firmware_list/background_work.h"
#include "shells/firmware_list/list_source.h"
#include "shells/qt/main_window.h"

namespace korvane {

QString ToQString(std::u16string_view text);

class QtDialogHost final : public DialogHost {
 public:
  explicit QtDialogHost(MainWindow& window);
  ~QtDialogHost() override;
  QtDialogHost(const QtDialogHost&) = delete;
  QtDialogHost& operator=(const QtDialogHost&) = delete;

  // Seams for tests; unset, the real file dialog and the desktop's browser are used.
  std::function<std::optional<std::u16string>(const FileDialogSettings&)> fileChoice;
  std::function<void(const QUrl&)> urlOpener;
  // Unset, the firmware list fetches through the system's fetcher from the source chosen
  // with SetCatalogSource.
  std::function<ListSource()> listSource;
  // What keeps the computer awake during a transfer; unset, nothing does.
  void SetSleepInhibitor(SleepInhibitor* inhibitor) { sleepInhibitor_ = inhibitor; }
  // Where the update history is kept: the About box names it, the firmware list marks
  // the last failed update's file from it.
  void SetHistoryFile(std::filesystem::path path) { historyFile_ = std::move(path); }
  // Where the firmware list comes from (--catalog); the maker's catalogue unless set.
  void SetCatalogSource(ListSourceChoice choice) { catalogSource_ = std::move(choice); }

  // Painting: between these the window object's paint draws through `painter`; control
  // changes it asks for are applied at the end, once, so a paint never feeds itself.
  void BeginPaint(QPainter& painter);
  void EndPaint();
  void StopTimers();
  bool TimerActive(std::uint32_t id) const;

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
  std::optional<std::u16string> RunFileDialog(const FileDialogSettings& settings);

  MainWindow& window_;
  std::filesystem::path historyFile_;
  ListSourceChoice catalogSource_ = ChooseListSource("");
  // The list's fetches and downloads; a list closed before its work ended leaves it here
  // until it ends.
  WorkerThreads listWork_;
  QPainter* painter_ = nullptr;
  std::map<int, QString> pendingTexts_;
  std::map<int, LampPicture> pendingLamps_;
  std::map<std::uint32_t, std::unique_ptr<QTimer>> timers_;
  SleepInhibitor* sleepInhibitor_ = nullptr;
};

}  // namespace korvane
