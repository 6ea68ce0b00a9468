// The main window's widget. Every platform event becomes one call of the portable window
// object; the widget itself decides nothing about the charger.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "presenter/close_gate.h"
#include "presenter/korvane_charger_dlg.h"
#include "shells/qt/picture_store.h"
#include "shells/qt/window_controls.h"

namespace korvane {

class QtDialogHost;

class MainWindow final : public QWidget {
 public:
  MainWindow();

  // Connects the widget to its window object and host; nullptr disconnects, after which
  // events reach nobody (used before the window object goes).
  void Attach(CKorvaneChargerDlg* dlg, QtDialogHost* host);

  PictureStore& Pictures() { return pictures_; }
  WindowControls& Controls() { return controls_; }

  // Requests from the host.
  void SetAboutMenuText(const QString& text) { aboutText_ = text; }
  const QString& AboutMenuText() const { return aboutText_; }
  void SetFirmwareMenuText(const QString& text) { firmwareText_ = text; }
  const QString& FirmwareMenuText() const { return firmwareText_; }
  void ShowHandCursor();
  void OnTimerTick(std::uint32_t id);

  // A close asked for while a handler runs (an update above all) waits for it to end.
  bool ClosePending() const { return closeGate_.ClosePending(); }
  // Opens the context menu's About item as the menu would.
  void ChooseAboutItem();
  // Opens the context menu's "Firmware updates..." item as the menu would.
  void ChooseFirmwareItem();
  // Files given without the file dialog (a drop, the command line); true when taken.
  bool TakeFiles(const std::vector<std::u16string>& paths);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Runs one handler of the window object through the close gate, and carries out a
  // close that was held back once the outermost one has returned.
  template <class Handler>
  void Route(Handler&& handler);
  // Ctrl+O and Ctrl+U, and the presses screen readers make on the hot areas.
  void WireKeysAndPresses();

  PictureStore pictures_;
  WindowControls controls_;
  CKorvaneChargerDlg* dlg_ = nullptr;
  QtDialogHost* host_ = nullptr;
  QString aboutText_;
  QString firmwareText_;
  CloseGate closeGate_;
  bool handAsked_ = false;
};

}  // namespace korvane
