// A file the desktop opens with the program (the desktop entry's %f): taken as the user's
// choice without the file dialog, which answers as before for the next choice.
#include "gui/qt/qt_window_fixture.h"
#include "ui/layout.h"

namespace korvane::testing {
namespace {

TEST_F(QtWindowTest, FileOpenedWithTheProgramIsTakenAsChosen) {
  const std::u16string opened = u"/home/user/Downloads/charger update.tp";
  window->ChooseFileAtStart(opened);
  EXPECT_EQ(Dlg().firmwarePath, opened);
  EXPECT_EQ(Dlg().uiMode, SendData);
  EXPECT_TRUE(Control(kSendLabel)->isVisible());
  EXPECT_TRUE(fileDialogFilters.empty());

  Dlg().SetUiMode(SelectFile);
  nextFile = u"/tmp/other.tp";
  Click(440, 262);
  EXPECT_EQ(fileDialogFilters.size(), 1u);
  EXPECT_EQ(Dlg().firmwarePath, u"/tmp/other.tp");
}

}  // namespace
}  // namespace korvane::testing
