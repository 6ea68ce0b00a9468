// Files given to the real window without its file dialog: synthetic drag-and-drop events
// (the pointer's verdict on entering and the drop itself), and the command line.
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include "gui/qt/qt_window_fixture.h"
#include "presenter/layout.h"
#include "shells/qt/command_line.h"

namespace korvane::testing {
namespace {

// Gives files to the window by drag and drop, by GiveFiles and through the command line parser,
// then checks the path and mode the dialog object ends up with. SetUp fills a temporary directory
// with good and bad candidates, and Url turns a name in it into a file address. DragAndDrop sends
// an enter and a drop event straight to the window and reports whether each was accepted. A
// refused file must leave the earlier path and mode as they were.
class QtGivenFile : public QtWindowTest {
 protected:
  void SetUp() override {
    QtWindowTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    // A folder whose name ends like an update file, so a check of the name alone would wrongly
    // take it.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.tp")));
    // Other.TP is there to show that the case of the ending does not matter.
    for (const char* name : {"update.tp", "Other.TP", "notes.txt"}) {
      QFile file(dir.filePath(QString::fromUtf8(name)));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("0000\n");
    }
  }

  QUrl Url(const char* name) const { return QUrl::fromLocalFile(dir.filePath(QString::fromUtf8(name))); }

  struct DragResult {
    bool enterAccepted, dropAccepted;
  };
  // Drags the items over the window's middle and lets go, as a file manager's drag does.
  DragResult DragAndDrop(const QList<QUrl>& urls) {
    // Both events keep just a pointer to this data, so it has to outlive them.
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(300, 200);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Widget(), &enter);
    // Sent even when the enter was refused, which a real drag would not do. That way the drop
    // handler has to reach its own verdict.
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Widget(), &drop);
    Settle();
    return {enter.isAccepted(), drop.isAccepted()};
  }

  QTemporaryDir dir;
};

TEST_F(QtGivenFile, ADropOfOneUpdateFileIsTakenWhereTheDialogCouldOpen) {
  struct Case {
    const char* what;
    UiMode mode;
    QList<QUrl> urls;
    bool taken;
  };
  // The Busy row uses a good file, so it is the mode that refuses it. In the mixed row one bad
  // item refuses the whole drop; the good file is not picked out of it.
  const Case cases[] = {
      {"one file", UiMode::SelectFile, {Url("update.tp")}, true},
      {"another file while one waits", UiMode::SendData, {Url("Other.TP")}, true},
      {"while an update runs", UiMode::Busy, {Url("update.tp")}, false},
      {"two files", UiMode::SelectFile, {Url("update.tp"), Url("Other.TP")}, false},
      {"a folder", UiMode::SelectFile, {Url("folder.tp")}, false},
      {"another kind of file", UiMode::SendData, {Url("notes.txt")}, false},
      {"a web address", UiMode::SelectFile, {QUrl(QStringLiteral("https://example.com/update.tp"))}, false},
      {"a file and a web address", UiMode::SelectFile,
       {Url("update.tp"), QUrl(QStringLiteral("https://example.com/update.tp"))}, false},
      {"no address at all", UiMode::SelectFile, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dlg().SetUiMode(c.mode);
    // A known path to start from, so that a refused drop which cleared or replaced it would show
    // up.
    Dlg().firmwarePath = u"/earlier/update.tp";

    const DragResult result = DragAndDrop(c.urls);

    EXPECT_EQ(result.enterAccepted, c.taken);
    EXPECT_EQ(result.dropAccepted, c.taken);
    if (c.taken) {
      EXPECT_EQ(QString::fromStdU16String(Dlg().firmwarePath), c.urls.front().toLocalFile());
      EXPECT_EQ(Dlg().uiMode, UiMode::SendData);
    } else {
      EXPECT_EQ(Dlg().firmwarePath, u"/earlier/update.tp");
      EXPECT_EQ(Dlg().uiMode, c.mode);
    }
    // Exactly the mode's own control shows, as after a choice in the dialog.
    EXPECT_EQ(Control(kSendLabel)->isVisible(), Dlg().uiMode == UiMode::SendData);
    EXPECT_EQ(Control(kSelectLabel)->isVisible(), Dlg().uiMode == UiMode::SelectFile);
    EXPECT_EQ(Control(kProgressText)->isVisible(), Dlg().uiMode == UiMode::Busy);
  }
  // Checked after the loop, so it covers the drops of the whole table.
  EXPECT_TRUE(fileDialogFilters.empty());  // no drop opens the dialog
}

TEST_F(QtGivenFile, TheCommandLineNamesFullPaths) {
  const QString here = QDir::currentPath();
  // The relative name below can become a full path only by way of the current directory, so that
  // is moved to where the file lies.
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  const std::vector<std::u16string> relative =
      ParseCommandLine({QStringLiteral("korvane-charger-update"), QStringLiteral("update.tp")}).files;
  // A file address, as a desktop may pass it, has to come out as a plain local path.
  const std::vector<std::u16string> address =
      ParseCommandLine({QStringLiteral("korvane-charger-update"), Url("Other.TP").toString()}).files;
  const DesktopCommandLine none = ParseCommandLine({QStringLiteral("korvane-charger-update")});
  // --catalog names the firmware list's source, as given, and is no file.
  const DesktopCommandLine catalog = ParseCommandLine({QStringLiteral("korvane-charger-update"),
                                                       QStringLiteral("--catalog"), QStringLiteral("../fw"),
                                                       QStringLiteral("update.tp")});
  // The current directory belongs to the whole process. It is put back before the first ASSERT on
  // the results, so a failure there cannot leave later tests in a directory that is about to be
  // deleted.
  QDir::setCurrent(here);

  ASSERT_EQ(relative.size(), 1u);
  EXPECT_EQ(QString::fromStdU16String(relative.front()), dir.filePath(QStringLiteral("update.tp")));
  ASSERT_EQ(address.size(), 1u);
  EXPECT_EQ(QString::fromStdU16String(address.front()), dir.filePath(QStringLiteral("Other.TP")));
  EXPECT_TRUE(none.files.empty());
  EXPECT_EQ(none.catalog, "");
  // The source stays relative, while update.tp from the same command line becomes a full path.
  EXPECT_EQ(catalog.catalog, "../fw");
  ASSERT_EQ(catalog.files.size(), 1u);
  EXPECT_EQ(QString::fromStdU16String(catalog.files.front()), dir.filePath(QStringLiteral("update.tp")));
}

TEST_F(QtGivenFile, ACommandLineFileIsTakenOnceTheWindowIsUp) {
  const std::u16string path = dir.filePath(QStringLiteral("update.tp")).toStdU16String();
  window->GiveFiles({path});
  EXPECT_EQ(Dlg().uiMode, UiMode::SelectFile);  // not yet: the event loop hands it over
  Settle();
  EXPECT_EQ(Dlg().uiMode, UiMode::SendData);
  EXPECT_EQ(Dlg().firmwarePath, path);
  EXPECT_TRUE(Control(kSendLabel)->isVisible());

  // One that the window refuses changes nothing.
  window->GiveFiles({dir.filePath(QStringLiteral("notes.txt")).toStdU16String()});
  // Needed before the check: the file is handed over by the event loop, and without this the old
  // path would still be there simply because nothing had been tried.
  Settle();
  EXPECT_EQ(Dlg().firmwarePath, path);
}

}  // namespace
}  // namespace korvane::testing
