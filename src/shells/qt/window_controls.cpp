#include "shells/qt/window_controls.h"

#include <QGroupBox>
#include <QPalette>

#include "presenter/accessible_names.h"
#include "shells/qt/qt_dialog_host.h"
#include "presenter/texts.h"

namespace korvane {

QFont DialogFont() {
  // 9 points at the 96 dots per inch the layout's pixels assume. The condensed face sets
  // the connection prompt in two lines of the message line's 415 by 40 pixels, as the
  // narrower Windows shell font does; the plain face is the stand-in when it is missing.
  QFont font;
  font.setFamilies({QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
  font.setPixelSize(12);
  return font;
}

WindowControls::WindowControls(QWidget& window, const PictureStore& pictures)
    : window_(window), pictures_(pictures) {
  // The order of the dialog template, which is also the order the controls stack in.
  // The message line and the progress text are status lines: what they say next is
  // read out as it changes.
  AddLabel(kVersionText, Qt::AlignHCenter | Qt::AlignTop, QAccessible::StaticText);
  for (int lamp : {kUsbLamp, kChargerLamp}) {
    ControlLabel* label = AddLabel(lamp, Qt::AlignLeft | Qt::AlignTop, QAccessible::StaticText);
    label->setPixmap(pictures.Lamp(LampPicture::Unlit));
    label->setAccessibleName(ToQString(LampStatusText(lamp, LampPicture::Unlit)));
    lamps_[lamp] = LampPicture::Unlit;
  }
  ControlLabel* message = AddLabel(kMessageLine, Qt::AlignLeft | Qt::AlignTop, QAccessible::StatusBar);
  message->setWordWrap(true);
  message->setText(ToQString(kMessageLineTemplateText));
  for (int group : {kLinkGroup, kLampGroup}) {
    auto* box = new QGroupBox(&window);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->setFocusPolicy(Qt::NoFocus);
    box->hide();  // marks an area; never visible
    controls_[group] = box;
  }
  AddLabel(kProgressText, Qt::AlignHCenter | Qt::AlignTop, QAccessible::StatusBar);
  ControlLabel* select = AddLabel(kSelectLabel, Qt::AlignLeft | Qt::AlignTop, QAccessible::Button);
  select->setPixmap(pictures.SelectLabel());
  select->setAccessibleName(ToQString(kSelectLabelName));
  ControlLabel* send = AddLabel(kSendLabel, Qt::AlignLeft | Qt::AlignTop, QAccessible::Button);
  send->setPixmap(pictures.SendLabel());
  send->setAccessibleName(ToQString(kSendLabelName));

  // Empty and without a frame, it paints nothing over the link line it stands for.
  link_ = new ControlLabel(&window, QAccessible::Button);
  link_->setFocusPolicy(Qt::NoFocus);
  link_->setAttribute(Qt::WA_TransparentForMouseEvents);
  link_->setAccessibleName(ToQString(kLinkName));
}

ControlLabel* WindowControls::AddLabel(int id, Qt::Alignment alignment, QAccessible::Role role) {
  auto* label = new ControlLabel(&window_, role);
  label->setAlignment(alignment);
  label->setTextFormat(Qt::PlainText);  // texts from the charger are never markup
  label->setFont(DialogFont());
  label->setFocusPolicy(Qt::NoFocus);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  controls_[id] = label;
  return label;
}

QWidget* WindowControls::Control(int id) const {
  const auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

ControlLabel* WindowControls::Label(int id) const { return dynamic_cast<ControlLabel*>(Control(id)); }

void WindowControls::PlaceLink(const Rect& area) {
  link_->setGeometry(area.left, area.top, area.right - area.left, area.bottom - area.top);
}

void WindowControls::Move(const ControlPlacement& p) {
  if (QWidget* control = Control(p.id)) control->setGeometry(p.x, p.y, p.width, p.height);
}

void WindowControls::Show(int id, bool visible) {
  if (QWidget* control = Control(id)) control->setVisible(visible);
}

void WindowControls::SetText(int id, const QString& text) {
  QLabel* label = Label(id);
  if (label != nullptr && label->text() != text) label->setText(text);
}

void WindowControls::SetLamp(int id, LampPicture picture) {
  QLabel* label = Label(id);
  const auto it = lamps_.find(id);
  if (label == nullptr || it == lamps_.end() || it->second == picture) return;
  it->second = picture;
  label->setPixmap(pictures_.Lamp(picture));
  label->setAccessibleName(ToQString(LampStatusText(id, picture)));  // announces the change
}

LampPicture WindowControls::Lamp(int id) const {
  const auto it = lamps_.find(id);
  return it == lamps_.end() ? LampPicture::Unlit : it->second;
}

void WindowControls::ApplyColours(const ControlColours& colours) {
  for (auto& [id, control] : controls_) {
    QLabel* label = qobject_cast<QLabel*>(control);
    if (label == nullptr) continue;
    QPalette palette = label->palette();
    if (colours.whiteOnBlack) {
      palette.setColor(QPalette::WindowText, Qt::white);
      palette.setColor(QPalette::Window, Qt::black);
    }
    label->setPalette(palette);
    // The labels leave their background to the window, whose picture is black under
    // every text; filling the whole control would cut through the file box's frame,
    // which the progress text's lowest rows overlap.
    label->setAutoFillBackground(false);
  }
}

}  // namespace korvane
