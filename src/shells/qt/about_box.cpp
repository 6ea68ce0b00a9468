/*
 * Builds the whole dialog in its constructor: labels and a button, each a child of the dialog and
 * so deleted with it, set out in a two-column grid.
 */
#include "shells/qt/about_box.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "shells/qt/qt_dialog_host.h"
#include "shells/qt/window_controls.h"
#include "presenter/texts.h"

namespace korvane {

AboutBox::AboutBox(QWidget* parent, const QIcon& icon, const QString& historyFile)
    : QDialog(parent) {
  setWindowTitle(ToQString(kAboutCaption));
  // CustomizeWindowHint drops the default title bar set, leaving just the parts named here.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(DialogFont());

  auto* picture = new QLabel(this);
  picture->setPixmap(icon.pixmap(32, 32));
  picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* product = new QLabel(ToQString(kAboutLine1), this);
  product->setTextFormat(Qt::PlainText);  // shown without ampersand processing
  auto* second = new QLabel(ToQString(kAboutLine2), this);
  second->setTextFormat(Qt::PlainText);
  auto* history = new QLabel(ToQString(kAboutHistory) + historyFile, this);
  // A path with characters that look like markup is shown as it is, not read as rich text.
  history->setTextFormat(Qt::PlainText);
  history->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* ok = new QPushButton(ToQString(kAboutOk), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(20, 20, 16, 12);
  layout->setHorizontalSpacing(14);
  // Spans the two product lines; the history line and the button sit below it in the second
  // column.
  layout->addWidget(picture, 0, 0, 2, 1);
  layout->addWidget(product, 0, 1);
  layout->addWidget(second, 1, 1);
  layout->addWidget(history, 2, 1);
  layout->addWidget(ok, 3, 1, Qt::AlignRight);
  // Holds the dialog at the size its contents ask for, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace korvane
