/*
 * Each label stores its accessible role and calls InstallWindowAccessibility as it is built.
 */
#include "ui/qt/control_label.h"

#include "ui/qt/window_accessibility.h"

namespace korvane {

ControlLabel::ControlLabel(QWidget* parent, QAccessible::Role role) : QLabel(parent), role_(role) {
  InstallWindowAccessibility();
}

}  // namespace korvane
