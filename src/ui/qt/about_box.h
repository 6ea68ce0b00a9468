// The About box: the application icon, the product line, a second line and one button.
// It keeps the platform's default colours; only the main window is white on black.
#pragma once

#include <QDialog>
#include <QIcon>

namespace korvane {

class AboutBox final : public QDialog {
 public:
  AboutBox(QWidget* parent, const QIcon& icon);
};

}  // namespace korvane
