#include "shells/qt/window_accessibility.h"

#include <QAccessibleWidget>

#include "shells/qt/control_label.h"

namespace korvane {
namespace {

class AccessibleControl final : public QAccessibleWidget {
 public:
  explicit AccessibleControl(ControlLabel* label) : QAccessibleWidget(label, label->Role()) {}

  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name) return QAccessibleWidget::text(t);
    // A picture's words, or a lamp's state, are set as the accessible name; a text
    // control is named by what it shows, so a change of its text is a change of name.
    const QString name = Label()->accessibleName();
    return name.isEmpty() ? Label()->text() : name;
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (CanPress()) names.prepend(pressAction());
    return names;
  }

  void doAction(const QString& action) override {
    if (action == pressAction()) {
      if (CanPress()) Label()->Press();
      return;
    }
    QAccessibleWidget::doAction(action);
  }

  QStringList keyBindingsForAction(const QString& action) const override {
    if (action == pressAction() && !Label()->Keys().isEmpty()) return {Label()->Keys()};
    return QAccessibleWidget::keyBindingsForAction(action);
  }

 private:
  ControlLabel* Label() const { return static_cast<ControlLabel*>(widget()); }
  // The label of the other mode is hidden and does nothing, as under the pointer.
  bool CanPress() const { return Label()->Pressable() && Label()->isVisible(); }
};

QAccessibleInterface* DescribeControl(const QString& /*className*/, QObject* object) {
  if (auto* label = dynamic_cast<ControlLabel*>(object)) return new AccessibleControl(label);
  return nullptr;
}

}  // namespace

void InstallWindowAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(DescribeControl);
    return true;
  }();
  (void)installed;
}

}  // namespace korvane
