// The About box: the application icon, the product line, a second line, where the update
// history is kept (a text the user can select and copy) and one button.
// It keeps the platform's default colours; only the main window is white on black.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>

namespace korvane {

class AboutBox final : public QDialog {
 public:
  AboutBox(QWidget* parent, const QIcon& icon, const QString& historyFile);
};

}  // namespace korvane
