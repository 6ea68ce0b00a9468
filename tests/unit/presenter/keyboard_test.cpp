// Ctrl+O and Ctrl+U: what a click on the action area does, where the keys stand for it,
// and Ctrl+O's second use, picking another file while one waits to be sent.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/enum_value.h"
#include "unit/presenter/dialog_fixture.h"

namespace korvane::testing {
namespace {

using Keyboard = SequenceTest;

TEST_F(Keyboard, EachKeyInEachMode) {
  enum class Effect { Nothing, DialogOnly, DialogAndSendData, UpdateRuns };
  struct Case {
    UiMode mode;
    KeyCommand key;
    std::optional<std::u16string> choice;  // the file dialog's answer
    Effect effect;
    std::u16string pathAfter;
  };
  const std::u16string before = u"/home/user/first.tp";
  const std::u16string other = u"/home/user/second.tp";
  const Case cases[] = {
      // In SelectFile, Ctrl+O is the click: a cancel empties the path as the click's does.
      {UiMode::SelectFile, KeyCommand::OpenFile, other, Effect::DialogAndSendData, other},
      {UiMode::SelectFile, KeyCommand::OpenFile, std::nullopt, Effect::DialogOnly, u""},
      // In SendData it picks another file; a cancel keeps the one waiting.
      {UiMode::SendData, KeyCommand::OpenFile, other, Effect::DialogAndSendData, other},
      {UiMode::SendData, KeyCommand::OpenFile, std::nullopt, Effect::DialogOnly, before},
      {UiMode::Busy, KeyCommand::OpenFile, other, Effect::Nothing, before},
      {UiMode::SelectFile, KeyCommand::StartUpdate, other, Effect::Nothing, before},
      {UiMode::SendData, KeyCommand::StartUpdate, other, Effect::UpdateRuns, before},
      {UiMode::Busy, KeyCommand::StartUpdate, other, Effect::Nothing, before},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << Value(c.mode) << ", key "
                                      << (c.key == KeyCommand::OpenFile ? "Ctrl+O" : "Ctrl+U")
                                      << (c.choice ? ", file chosen" : ", dialog cancelled"));
    Start();
    dlg.SetUiMode(c.mode);
    dlg.firmwarePath = before;
    host.fileChoice = c.choice;
    host.calls.clear();

    dlg.OnKeyCommand(c.key);

    switch (c.effect) {
      case Effect::Nothing:
        EXPECT_TRUE(host.calls.empty());
        EXPECT_EQ(dlg.uiMode, c.mode);
        break;
      case Effect::DialogOnly:
        EXPECT_EQ(host.calls, std::vector<std::string>{"file-dialog"});
        EXPECT_EQ(dlg.uiMode, c.mode);
        break;
      case Effect::DialogAndSendData:
        EXPECT_EQ(host.calls, (std::vector<std::string>{"file-dialog", "show 1005 0", "show 1008 1",
                                                        "show 1006 0", "remember /home/user/second.tp"}));
        EXPECT_EQ(dlg.uiMode, UiMode::SendData);
        break;
      case Effect::UpdateRuns:
        ASSERT_GE(host.calls.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(host.calls.begin(), host.calls.begin() + 3),
                  (std::vector<std::string>{"show 1005 0", "show 1008 0", "show 1006 1"}));
        EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "file-dialog"), 0);
        EXPECT_EQ(dlg.uiMode, UiMode::SelectFile);  // the update hands the window back
        EXPECT_TRUE(dlg.lastUpdateOutcome.has_value());
        break;
    }
    EXPECT_EQ(dlg.firmwarePath, c.pathAfter);
  }
}

// Where a key stands for the click, it makes exactly the click's calls.
TEST_F(Keyboard, StandInKeysMakeTheClicksCalls) {
  struct Case {
    UiMode mode;
    KeyCommand key;
  };
  for (const Case& c : {Case{UiMode::SelectFile, KeyCommand::OpenFile}, Case{UiMode::SendData, KeyCommand::StartUpdate}}) {
    SCOPED_TRACE(Value(c.mode));
    std::vector<std::vector<std::string>> seen;
    for (const bool byKey : {false, true}) {
      struct {
        FakeClock clock;
        FakeSerialDevice device{clock};
        FakeInventory inventory;
        RecordingHost host;
        CKorvaneChargerDlg dlg{host, device, clock, inventory};
      } window;
      window.host.fileChoice = u"/home/user/first.tp";
      ASSERT_TRUE(window.dlg.OnInitDialog());
      window.dlg.SetUiMode(c.mode);
      window.dlg.firmwarePath = u"/home/user/first.tp";
      window.host.calls.clear();
      if (byKey) {
        window.dlg.OnKeyCommand(c.key);
      } else {
        window.dlg.OnLButtonDown(kMkLButton, 440, 261);
      }
      seen.push_back(window.host.calls);
    }
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_FALSE(seen[0].empty());
  }
}

}  // namespace
}  // namespace korvane::testing
