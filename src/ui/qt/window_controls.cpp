#include "ui/qt/window_controls.h"

#include <QGroupBox>
#include <QPalette>

#include "ui/texts.h"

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
  AddLabel(kVersionText, Qt::AlignHCenter | Qt::AlignTop);
  AddLabel(kUsbLamp, Qt::AlignLeft | Qt::AlignTop)->setPixmap(pictures.Lamp(LampPicture::Unlit));
  AddLabel(kChargerLamp, Qt::AlignLeft | Qt::AlignTop)->setPixmap(pictures.Lamp(LampPicture::Unlit));
  QLabel* message = AddLabel(kMessageLine, Qt::AlignLeft | Qt::AlignTop);
  message->setWordWrap(true);
  message->setText(QString::fromStdU16String(std::u16string(kMessageLineTemplateText)));
  for (int group : {kLinkGroup, kLampGroup}) {
    auto* box = new QGroupBox(&window);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->setFocusPolicy(Qt::NoFocus);
    box->hide();  // marks an area; never visible
    controls_[group] = box;
  }
  AddLabel(kProgressText, Qt::AlignHCenter | Qt::AlignTop);
  AddLabel(kSelectLabel, Qt::AlignLeft | Qt::AlignTop)->setPixmap(pictures.SelectLabel());
  AddLabel(kSendLabel, Qt::AlignLeft | Qt::AlignTop)->setPixmap(pictures.SendLabel());
  lamps_[kUsbLamp] = LampPicture::Unlit;
  lamps_[kChargerLamp] = LampPicture::Unlit;
}

QLabel* WindowControls::AddLabel(int id, Qt::Alignment alignment) {
  auto* label = new QLabel(&window_);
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

QLabel* WindowControls::Label(int id) const { return qobject_cast<QLabel*>(Control(id)); }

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
