// "Firmware updates...": the signed catalogue's versions in a modal dialog, a view over
// FirmwareList (shells/firmware_list). The catalogue and the chosen file come on a
// worker thread while the dialog keeps answering; Cancel closes it at once, whatever is
// still on its way.
#pragma once

#include <QDialog>
#include <optional>

#include "shells/firmware_list/firmware_list.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace korvane {

class FirmwareListDialog final : public QDialog {
 public:
  FirmwareListDialog(QWidget* parent, ListSource source, ListContext context, BackgroundWork& background);
  ~FirmwareListDialog() override;

  // Once exec() has returned Accepted: the firmware taken.
  std::optional<CatalogFirmware> Taken() { return std::exchange(taken_, std::nullopt); }

  // What the dialog shows, for tests.
  QTreeWidget* Rows() const { return rows_; }
  QPushButton* UseButton() const { return use_; }
  QPushButton* CancelButton() const { return cancel_; }
  QLabel* OriginLine() const { return origin_; }
  QLabel* MessageLine() const { return message_; }
  QPlainTextEdit* Notes() const { return notes_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Use();
  void Delivered();
  // Shows the list's state: its rows when they change, the lines, the buttons.
  void ShowState();
  void ShowNotes();
  int SelectedRow() const;

  FirmwareList list_;
  bool started_ = false;
  std::size_t shownRows_ = 0;
  std::optional<CatalogFirmware> taken_;
  QTreeWidget* rows_;
  QPlainTextEdit* notes_;
  QLabel* origin_;
  QLabel* message_;
  QPushButton* use_;
  QPushButton* cancel_;
};

}  // namespace korvane
