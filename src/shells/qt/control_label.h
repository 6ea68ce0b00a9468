// One of the main window's labels as screen readers should know it: what kind of thing it
// is (a status text, a button, ...) and, for the hot areas, a press that does what a
// click there does. The painted window has no real buttons to tell them.
#pragma once

#include <QAccessible>
#include <QLabel>
#include <QString>
#include <functional>
#include <utility>

namespace korvane {

class ControlLabel final : public QLabel {
 public:
  ControlLabel(QWidget* parent, QAccessible::Role role);

  QAccessible::Role Role() const { return role_; }

  void SetPress(std::function<void()> press, QString keys = {}) {
    press_ = std::move(press);
    keys_ = std::move(keys);
  }
  bool Pressable() const { return static_cast<bool>(press_); }
  void Press() const {
    if (press_) press_();
  }
  // The shortcut that does the same as the press, if any.
  const QString& Keys() const { return keys_; }

 private:
  QAccessible::Role role_;
  std::function<void()> press_;
  QString keys_;
};

}  // namespace korvane
