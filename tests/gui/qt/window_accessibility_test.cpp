// The window as a screen reader reads it, through Qt's own accessibility interfaces: the
// hot areas as buttons named by their labels, with a press that does what a click does;
// the lamps as status texts; the message line and the progress text as status lines,
// named by what they say now. (Qt announces a change of name only to a listening screen
// reader, which the offscreen platform never has.)
#include <QAccessible>
#include <QAccessibleActionInterface>

#include "gui/qt/qt_window_fixture.h"
#include "presenter/layout.h"

namespace korvane::testing {
namespace {

struct Node {
  QAccessible::Role role;
  QString name;
  bool visible;
  QRect rect;
  QAccessibleInterface* iface;
};

std::vector<Node> Children(QWidget& window) {
  QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&window);
  std::vector<Node> nodes;
  for (int i = 0; i < root->childCount(); ++i) {
    QAccessibleInterface* child = root->child(i);
    if (child == nullptr) continue;
    nodes.push_back({child->role(), child->text(QAccessible::Name), !child->state().invisible,
                     child->rect(), child});
  }
  return nodes;
}

const Node* Find(const std::vector<Node>& nodes, QAccessible::Role role, const QString& name) {
  for (const Node& node : nodes) {
    if (node.role == role && node.name == name) return &node;
  }
  return nullptr;
}

class QtAccessibility : public QtWindowTest {
 protected:
  QRect OnScreen(const Rect& r) {
    return QRect(Widget().mapToGlobal(QPoint(r.left, r.top)), QSize(r.right - r.left, r.bottom - r.top));
  }
  static void Press(const Node* node) {
    ASSERT_NE(node, nullptr);
    QAccessibleActionInterface* actions = node->iface->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    Settle();
  }
};

TEST_F(QtAccessibility, TheTreeNamesWhatThePicturesShow) {
  Host().SetControlText(kMessageLine, u"Ready to update.  Please select update file");
  std::vector<Node> nodes = Children(Widget());

  const Node* select = Find(nodes, QAccessible::Button, QStringLiteral("SELECT FIRMWARE FILE"));
  const Node* send = Find(nodes, QAccessible::Button, QStringLiteral("SEND FIRMWARE DATA"));
  const Node* link = Find(nodes, QAccessible::Button, QStringLiteral("Click to the Support Page"));
  ASSERT_NE(select, nullptr);
  ASSERT_NE(send, nullptr);
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(select->visible);
  EXPECT_FALSE(send->visible);  // the label of the other mode
  EXPECT_TRUE(link->visible);
  EXPECT_EQ(link->rect, OnScreen(Dlg().linkArea));
  EXPECT_TRUE(OnScreen(Dlg().actionArea).contains(select->rect.center()));
  EXPECT_EQ(select->iface->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
            QStringList{QStringLiteral("Ctrl+O")});
  EXPECT_EQ(send->iface->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
            QStringList{QStringLiteral("Ctrl+U")});

  EXPECT_NE(Find(nodes, QAccessible::StaticText, QStringLiteral("USB not connected")), nullptr);
  EXPECT_NE(Find(nodes, QAccessible::StaticText, QStringLiteral("CHARGER not connected")), nullptr);
  const Node* message =
      Find(nodes, QAccessible::StatusBar, QStringLiteral("Ready to update.  Please select update file"));
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->visible);

  // The lamps' words follow the pictures; the action area's button follows the mode.
  Host().SetLampPicture(kUsbLamp, LampPicture::Lit);
  Host().SetLampPicture(kChargerLamp, LampPicture::Lit);
  Host().SetControlText(kProgressText, u"Transferring...16%");
  Dlg().SetUiMode(UiMode::Busy);
  nodes = Children(Widget());
  EXPECT_NE(Find(nodes, QAccessible::StaticText, QStringLiteral("USB Connected")), nullptr);
  EXPECT_NE(Find(nodes, QAccessible::StaticText, QStringLiteral("CHARGER Connected")), nullptr);
  const Node* progress = Find(nodes, QAccessible::StatusBar, QStringLiteral("Transferring...16%"));
  ASSERT_NE(progress, nullptr);
  EXPECT_TRUE(progress->visible);
  for (const char* label : {"SELECT FIRMWARE FILE", "SEND FIRMWARE DATA"}) {
    const Node* button = Find(nodes, QAccessible::Button, QString::fromUtf8(label));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->visible) << label;  // while an update runs neither label shows
  }
}

TEST_F(QtAccessibility, PressingTheButtonsDoesWhatAClickDoes) {
  nextFile = u"/home/user/update.tp";
  Press(Find(Children(Widget()), QAccessible::Button, QStringLiteral("SELECT FIRMWARE FILE")));
  EXPECT_EQ(fileDialogFilters.size(), 1u);
  EXPECT_EQ(Dlg().uiMode, UiMode::SendData);

  const std::vector<Node> nodes = Children(Widget());
  const Node* send = Find(nodes, QAccessible::Button, QStringLiteral("SEND FIRMWARE DATA"));
  ASSERT_NE(send, nullptr);
  EXPECT_TRUE(send->visible);
  // The label of the other mode is hidden and offers no press.
  const Node* select = Find(nodes, QAccessible::Button, QStringLiteral("SELECT FIRMWARE FILE"));
  ASSERT_NE(select, nullptr);
  EXPECT_FALSE(select->iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  select->iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  Settle();
  EXPECT_EQ(fileDialogFilters.size(), 1u);
  EXPECT_EQ(Dlg().uiMode, UiMode::SendData);
  OnNextModal([](QWidget* modal) { modal->close(); });  // no charger: the update says so
  Press(send);
  EXPECT_EQ(Dlg().lastUpdateOutcome, UpdateOutcome::NotConnected);

  Press(Find(Children(Widget()), QAccessible::Button, QStringLiteral("Click to the Support Page")));
  EXPECT_EQ(openedUrls, std::vector<QString>{QStringLiteral("https://www.korvane.com/support")});
}

}  // namespace
}  // namespace korvane::testing
