// A file handed to the window without the file dialog, dropped on it or named on the
// command line: taken as if chosen in the dialog in the modes that can open the dialog,
// refused with no change otherwise.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/enum_value.h"
#include "unit/presenter/dialog_fixture.h"
#include "util/utf.h"

namespace korvane::testing {
namespace {

namespace fs = std::filesystem;

class GivenFile : public SequenceTest {
 protected:
  void SetUp() override {
    Start();
    dir = fs::path(::testing::TempDir()) /
          (std::string("korvane-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "folder.tp");
    for (const char* name : {"update.tp", "UPDATE.TP", "notes.txt", "update.tp.bak"}) {
      std::ofstream(dir / name) << "0000\n";
    }
  }
  void TearDown() override { fs::remove_all(dir); }

  std::u16string In(const char* name) const { return FromUtf8((dir / name).string()); }

  fs::path dir;
};

TEST_F(GivenFile, OneUpdateFileIsTakenWhereTheDialogCouldOpenAndNothingElseIs) {
  struct Case {
    UiMode mode;
    std::vector<std::u16string> paths;
    bool taken;
  };
  const Case cases[] = {
      {UiMode::SelectFile, {In("update.tp")}, true},
      {UiMode::SendData, {In("update.tp")}, true},  // another file in place of the one picked
      {UiMode::SelectFile, {In("UPDATE.TP")}, true},
      // A name the dialog would show; whether it can be read is the update's to say.
      {UiMode::SelectFile, {In("gone.tp")}, true},
      {UiMode::Busy, {In("update.tp")}, false},
      {UiMode::SelectFile, {In("update.tp"), In("UPDATE.TP")}, false},
      {UiMode::SendData, {In("update.tp"), In("notes.txt")}, false},
      {UiMode::SelectFile, {}, false},
      {UiMode::SelectFile, {In("folder.tp")}, false},
      {UiMode::SelectFile, {In("notes.txt")}, false},
      {UiMode::SendData, {In("update.tp.bak")}, false},
      {UiMode::SelectFile, {u""}, false},  // what a shell passes for an item that is no local file
      {UiMode::SelectFile, {u"update.t"}, false},
      {UiMode::SelectFile, {std::u16string(u"update.tp\0.txt", 14)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << Value(c.mode) << ", " << c.paths.size() << " file(s): "
                                      << (c.paths.empty() ? "" : ToUtf8(c.paths.front())));
    dlg.SetUiMode(c.mode);
    dlg.firmwarePath = u"/earlier/update.tp";
    host.calls.clear();

    EXPECT_EQ(dlg.AcceptsGivenFiles(c.paths), c.taken);
    EXPECT_TRUE(host.calls.empty());  // asking changes nothing
    EXPECT_EQ(dlg.TakeGivenFiles(c.paths), c.taken);

    if (c.taken) {
      EXPECT_EQ(dlg.firmwarePath, c.paths.front());
      EXPECT_EQ(dlg.uiMode, UiMode::SendData);
      // The dialog's own success, in its order, and the host told of the file's folder.
      EXPECT_EQ(host.calls, (std::vector<std::string>{"show 1005 0", "show 1008 1", "show 1006 0",
                                                      "remember " + ToUtf8(c.paths.front())}));
    } else {
      EXPECT_EQ(dlg.firmwarePath, u"/earlier/update.tp");
      EXPECT_EQ(dlg.uiMode, c.mode);
      EXPECT_TRUE(host.calls.empty());
    }
  }
}

TEST_F(GivenFile, TheTakenFileIsTheOneTheNextActionSends) {
  const std::vector<std::u16string> given{In("update.tp")};
  ASSERT_TRUE(dlg.TakeGivenFiles(given));
  host.calls.clear();
  dlg.OnLButtonDown(kMkLButton, 400, 260);
  // The click starts the update (no file dialog); with no charger it ends at once.
  ASSERT_GE(host.calls.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(host.calls.begin(), host.calls.begin() + 3),
            (std::vector<std::string>{"show 1005 0", "show 1008 0", "show 1006 1"}));
  EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "file-dialog"), 0);
  EXPECT_EQ(dlg.lastUpdateOutcome, UpdateOutcome::NotConnected);
  EXPECT_EQ(dlg.firmwarePath, given.front());
}

}  // namespace
}  // namespace korvane::testing
