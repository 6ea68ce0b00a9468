// The real file dialog (the tests elsewhere inject its answer): its settings, a choice and
// a cancel.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include "gui/qt/qt_window_fixture.h"
#include "ui/layout.h"

namespace korvane::testing {
namespace {

TEST_F(QtWindowTest, FileDialogOffersUpdateFilesAndGivesTheChosenPath) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("charger update.tp"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("0000\n");
  file.close();

  Host().fileChoice = nullptr;
  QStringList filters;
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  QString typedName;
  OnNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    filters = dialog->nameFilters();
    mode = dialog->fileMode();
    if (auto* name = dialog->findChild<QLineEdit*>()) typedName = name->text();
    dialog->setDirectory(dir.path());
    dialog->selectFile(path);
    static_cast<QDialog*>(dialog)->accept();  // as the Open button does
  });
  Click(440, 262);
  EXPECT_EQ(filters, QStringList{QStringLiteral("config Files (*.tp)")});
  EXPECT_EQ(mode, QFileDialog::ExistingFile);
  EXPECT_EQ(typedName, QStringLiteral("*.tp"));
  EXPECT_EQ(QString::fromStdU16String(Dlg().firmwarePath), path);
  EXPECT_EQ(Dlg().uiMode, UiMode::SendData);

  Dlg().SetUiMode(UiMode::SelectFile);
  OnNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  Click(440, 262);
  EXPECT_TRUE(Dlg().firmwarePath.empty());
  EXPECT_EQ(Dlg().uiMode, UiMode::SelectFile);
}

}  // namespace
}  // namespace korvane::testing
