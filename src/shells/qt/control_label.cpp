/*
 * Keeps the label's role and calls InstallWindowAccessibility() for each label built.
 */
#include "shells/qt/control_label.h"

#include "shells/qt/window_accessibility.h"

namespace korvane {

ControlLabel::ControlLabel(QWidget* parent, QAccessible::Role role) : QLabel(parent), role_(role) {
  InstallWindowAccessibility();
}

}  // namespace korvane
