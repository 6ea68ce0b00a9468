// The main window's nine controls: labels for the texts and pictures, and the two group
// boxes that only mark areas and are never shown. None takes the focus or the pointer:
// clicks and moves over them reach the main window, as over Windows static controls.
#pragma once

#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <map>

#include "presenter/dialog_host.h"
#include "presenter/korvane_charger_dlg.h"
#include "presenter/layout.h"
#include "shells/qt/control_label.h"
#include "shells/qt/picture_store.h"

namespace korvane {

// The dialog font: the Windows dialogs' 9-point shell font, matched by size on this desktop.
QFont DialogFont();

class WindowControls {
 public:
  WindowControls(QWidget& window, const PictureStore& pictures);

  QWidget* Control(int id) const;       // nullptr for an id the window does not have
  ControlLabel* Label(int id) const;    // nullptr for the group boxes and unknown ids
  // The link has no control that shows: an empty label over its area stands for it.
  ControlLabel* Link() const { return link_; }
  void PlaceLink(const Rect& area);

  void Move(const ControlPlacement& placement);
  void Show(int id, bool visible);
  // Changes the control only when the value differs from what it shows, so that
  // writing the same text or picture again costs no repaint.
  void SetText(int id, const QString& text);
  void SetLamp(int id, LampPicture picture);
  LampPicture Lamp(int id) const;
  void ApplyColours(const ControlColours& colours);

 private:
  ControlLabel* AddLabel(int id, Qt::Alignment alignment, QAccessible::Role role);

  QWidget& window_;
  const PictureStore& pictures_;
  std::map<int, QWidget*> controls_;
  std::map<int, LampPicture> lamps_;
  ControlLabel* link_ = nullptr;
};

}  // namespace korvane
