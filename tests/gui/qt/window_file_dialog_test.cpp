// The real file dialog (the tests elsewhere inject its answer): its settings, a choice and
// a cancel.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>

#include "gui/qt/qt_window_fixture.h"
#include "presenter/layout.h"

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

// The folder the real dialog opens in: at first the user's downloads folder, then the
// folder of the last file taken, whether chosen in the dialog or dropped.
TEST_F(QtWindowTest, FileDialogOpensWhereTheLastFileCameFrom) {
  QSettings(QStringLiteral("Korvane"), QStringLiteral("Charger Update")).clear();
  QTemporaryDir downloads, dropped;
  ASSERT_TRUE(downloads.isValid() && dropped.isValid());
  {
    QFile dirs(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/user-dirs.dirs"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(dirs).absolutePath()));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOWNLOAD_DIR=\"" + downloads.path().toUtf8() + "\"\n");
  }
  Host().fileChoice = nullptr;
  const auto openedIn = [&] {
    QString folder;
    OnNextModal([&](QWidget* modal) {
      folder = qobject_cast<QFileDialog*>(modal)->directory().absolutePath();
      qobject_cast<QDialog*>(modal)->reject();
    });
    Widget().activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Widget()));
    QTest::keyClick(&Widget(), Qt::Key_O, Qt::ControlModifier);
    Settle();
    return folder;
  };

  EXPECT_EQ(openedIn(), QDir(downloads.path()).absolutePath());

  const QString file = dropped.filePath(QStringLiteral("update.tp"));
  ASSERT_TRUE(Widget().TakeFiles({file.toStdU16String()}));
  EXPECT_EQ(openedIn(), QDir(dropped.path()).absolutePath());
  EXPECT_EQ(QString::fromStdU16String(Dlg().firmwarePath), file);  // the cancel kept it

  // A remembered folder that has gone counts as none.
  ASSERT_TRUE(dropped.remove());
  EXPECT_EQ(openedIn(), QDir(downloads.path()).absolutePath());
}

}  // namespace
}  // namespace korvane::testing
