// The window's firmware list in the Qt window over fakes, against catalogues served for
// real on 127.0.0.1: the item after About, the rows and their marks, a firmware taken
// into the window, a tampered file refused, no catalogue at all, and Cancel while the
// catalogue is still on its way.
#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <condition_variable>
#include <mutex>

#include "history/history_file.h"
#include "qt_window_fixture.h"
#include "served_firmware.h"
#include "shells/qt/firmware_list_dialog.h"
#include "support/temp_dir.h"

namespace korvane::testing {
namespace {

using namespace std::chrono_literals;

const std::vector<ListedFirmware> kThreeVersions = {
    {"1.04", UpdateFileText('4'), "2026-03-02", {}},
    {"1.06-C", UpdateFileText('6'), "2026-12-15", {"Charges cold cells gently.", "低温电池慢充。"}},
    {"1.05-C", UpdateFileText('5'), "2026-06-02", {"Shows the charge in steps of 5%.", ""}},
};

struct ShownRow {
  QString version, released, marks;
  bool operator==(const ShownRow&) const = default;
};

std::vector<ShownRow> RowsOf(const FirmwareListDialog& dialog) {
  std::vector<ShownRow> rows;
  for (int i = 0; i < dialog.Rows()->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = dialog.Rows()->topLevelItem(i);
    rows.push_back({item->text(0), item->text(1), item->text(2)});
  }
  return rows;
}

// What the dialog showed, read from inside its own event loop.
struct SeenList {
  std::vector<ShownRow> rows;
  QString origin, message, notes;
  bool useEnabled = false;
};

class QtFirmwareList : public QtWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CatalogServer().Ready()) << "the catalogue server did not start";
    QtWindowTest::SetUp();
  }

  // Opens the list from the context menu, as a user does, and lets `act` drive it.
  void ChooseFromTheMenu(std::function<void(FirmwareListDialog&)> act) {
    bool opened = false;
    QTimer::singleShot(0, &Widget(), [&] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<QMenu*>(top);
        if (menu == nullptr || !menu->isVisible()) continue;
        const QList<QAction*> actions = menu->actions();
        // The item comes right after About.
        ASSERT_GE(actions.size(), 2);
        EXPECT_EQ(actions[actions.size() - 2]->text(), Widget().AboutMenuText());
        EXPECT_EQ(actions.back()->text(), QStringLiteral("Firmware updates..."));
        OnNextModal([&](QWidget* modal) {
          opened = true;
          auto* dialog = dynamic_cast<FirmwareListDialog*>(modal);
          ASSERT_NE(dialog, nullptr);
          act(*dialog);
        });
        actions.back()->trigger();
        menu->close();
      }
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(300, 60), Widget().mapToGlobal(QPoint(300, 60)));
    QApplication::sendEvent(&Widget(), &menuEvent);
    Settle();
    EXPECT_TRUE(opened);
  }

  // Lets the catalogue come, then reads what the dialog shows.
  static SeenList WaitForList(FirmwareListDialog& dialog) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.Rows()->isEnabled(); }, 20000));
    return Seen(dialog);
  }
  static SeenList Seen(const FirmwareListDialog& dialog) {
    return {RowsOf(dialog), dialog.OriginLine()->text(), dialog.MessageLine()->text(),
            dialog.Notes()->toPlainText(), dialog.UseButton()->isEnabled()};
  }
  static void Select(FirmwareListDialog& dialog, int row) {
    dialog.Rows()->setCurrentItem(dialog.Rows()->topLevelItem(row));
  }
};

// From the menu to SEND FIRMWARE DATA: the rows newest first with their dates, the notes
// of the one selected, and the firmware taken as if chosen in the file dialog.
TEST_F(QtFirmwareList, TakesTheChosenFirmwareIntoTheWindow) {
  const std::string address = PublishFirmware("take", kThreeVersions);
  Host().SetCatalogSource(ChooseListSource(address));
  SeenList list, second;
  ChooseFromTheMenu([&](FirmwareListDialog& dialog) {
    list = WaitForList(dialog);
    Select(dialog, 1);
    second = Seen(dialog);
    dialog.UseButton()->click();
  });
  EXPECT_EQ(list.rows, (std::vector<ShownRow>{{"V 1.06-C", "2026-12-15", ""},
                                              {"V 1.05-C", "2026-06-02", ""},
                                              {"V 1.04", "2026-03-02", ""}}));
  EXPECT_EQ(list.origin, QString::fromStdString(address + ": catalogue fetched just now"));
  EXPECT_EQ(list.notes, QStringLiteral("Charges cold cells gently.\n\n低温电池慢充。"));  // the newest, selected
  EXPECT_TRUE(list.useEnabled);
  EXPECT_EQ(second.notes, QStringLiteral("Shows the charge in steps of 5%."));

  EXPECT_EQ(Dlg().uiMode, UiMode::SendData);
  EXPECT_TRUE(Control(kSendLabel)->isVisible());
  EXPECT_FALSE(Control(kSelectLabel)->isVisible());
  EXPECT_EQ(Dlg().firmwarePath, u"kv-1.05-C.tp");
  EXPECT_TRUE(fileDialogFilters.empty());  // no file dialog on the way
}

// The charger's version and the last failed update's file are marked; versions older
// than the charger's are said to be; Cancel takes nothing.
TEST_F(QtFirmwareList, MarksTheChargersVersionAndTheLastFailedUpdatesFile) {
  const std::string address = PublishFirmware("marks", kThreeVersions);
  Host().SetCatalogSource(ChooseListSource(address));
  const TempDir state;
  HistoryFile history(state / "history.jsonl", nullptr);
  UpdateRecord failed;
  failed.file = RecordedFile::Of(UpdateFileFromBytes("kv-1.06-C.tp", Bytes(kThreeVersions[1].content.begin(),
                                                                             kThreeVersions[1].content.end())),
                                 {"1.06-C", address});
  failed.ending = {UpdateOutcome::Failed, EndReason::BlockCrcError};
  history.Append(failed);
  window->KeepHistoryIn(history);

  SeenList list;
  OnNextModal([&](QWidget* modal) {
    auto& dialog = *dynamic_cast<FirmwareListDialog*>(modal);
    list = WaitForList(dialog);
    dialog.CancelButton()->click();
  });
  EXPECT_FALSE(Host().ChooseCatalogFirmware(FirmwareVersion{1, 5, 2}));
  EXPECT_EQ(list.rows, (std::vector<ShownRow>{{"V 1.06-C", "2026-12-15", "used by the last failed update"},
                                              {"V 1.05-C", "2026-06-02", "on the charger"},
                                              {"V 1.04", "2026-03-02", "older than the charger's"}}));
}

// A file whose bytes are not the ones the catalogue signed is refused with its reason,
// the dialog stays open and nothing is taken.
TEST_F(QtFirmwareList, RefusesATamperedFileAndTakesNothing) {
  const std::string address = PublishFirmware("tampered", kThreeVersions);
  std::string spoilt = CatalogServer().Get("tampered/kv-1.06-C.tp");
  spoilt[5] = spoilt[5] == '6' ? '7' : '6';
  CatalogServer().Put("tampered/kv-1.06-C.tp", spoilt);
  Host().SetCatalogSource(ChooseListSource(address));
  SeenList refused;
  ChooseFromTheMenu([&](FirmwareListDialog& dialog) {
    WaitForList(dialog);
    dialog.UseButton()->click();  // the newest, selected
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.Rows()->isEnabled(); }, 20000));
    refused = Seen(dialog);
    dialog.CancelButton()->click();
  });
  EXPECT_TRUE(refused.message.startsWith(QStringLiteral("kv-1.06-C.tp is refused: its SHA-256 is ")))
      << refused.message.toStdString();
  EXPECT_TRUE(refused.useEnabled);  // another version may still be chosen
  EXPECT_EQ(refused.rows.size(), 3u);
  EXPECT_EQ(Dlg().uiMode, UiMode::SelectFile);
  EXPECT_TRUE(Control(kSelectLabel)->isVisible());
}

// Nothing served there, or a --catalog that names no catalogue: the reason, no rows.
TEST_F(QtFirmwareList, SaysWhyThereIsNoCatalogue) {
  for (const std::string& given : {CatalogServer().Http("nothing-here/CATALOG.json"), std::string("ftp://x/")}) {
    SCOPED_TRACE(given);
    Host().SetCatalogSource(ChooseListSource(given));
    SeenList list;
    OnNextModal([&](QWidget* modal) {
      auto& dialog = *dynamic_cast<FirmwareListDialog*>(modal);
      EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.OriginLine()->text().startsWith(QStringLiteral("Fetching")); },
                                  20000));
      list = Seen(dialog);
      dialog.reject();
    });
    EXPECT_FALSE(Host().ChooseCatalogFirmware(std::nullopt));
    EXPECT_TRUE(list.rows.empty());
    EXPECT_FALSE(list.useEnabled);
    EXPECT_TRUE(list.origin.startsWith(QStringLiteral("The firmware catalogue cannot be used: ")))
        << list.origin.toStdString();
  }
}

// A fetch that has not come back yet: the dialog says so, with nothing to use, and
// Cancel closes it at once. The fetch ending afterwards reaches no dialog.
class HeldFetcher final : public Fetcher {
 public:
  struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false, open = false, returned = false;
  };
  explicit HeldFetcher(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
  FetchResult Fetch(const std::string& address, const FetchLimits&) override {
    std::unique_lock hold(gate_->lock);
    gate_->entered = true;
    gate_->changed.notify_all();
    gate_->changed.wait(hold, [&] { return gate_->open; });
    gate_->returned = true;
    gate_->changed.notify_all();
    FetchResult result;
    result.error = {FetchFailure::Interrupted, 0, address, "held"};
    return result;
  }

 private:
  std::shared_ptr<Gate> gate_;
};

TEST_F(QtFirmwareList, CancelWhileFetchingClosesAtOnce) {
  auto gate = std::make_shared<HeldFetcher::Gate>();
  Host().listSource = [gate] {
    ListSource source;
    source.fetcher = std::make_unique<HeldFetcher>(gate);
    CatalogClientSetup setup;
    setup.source = *ChooseCatalogSource("http://127.0.0.1:9/held/").source;
    setup.fetcher = source.fetcher.get();
    source.setup = std::move(setup);
    return source;
  };
  SeenList fetching;
  OnNextModal([&](QWidget* modal) {
    auto& dialog = *dynamic_cast<FirmwareListDialog*>(modal);
    std::unique_lock hold(gate->lock);
    EXPECT_TRUE(gate->changed.wait_for(hold, 20s, [&] { return gate->entered; }));
    hold.unlock();
    fetching = Seen(dialog);
    dialog.CancelButton()->click();
  });
  EXPECT_FALSE(Host().ChooseCatalogFirmware(std::nullopt));
  EXPECT_EQ(fetching.origin, QStringLiteral("Fetching the catalogue..."));
  EXPECT_FALSE(fetching.useEnabled);
  EXPECT_TRUE(fetching.rows.empty());

  {
    std::unique_lock hold(gate->lock);
    gate->open = true;
    gate->changed.notify_all();
    EXPECT_TRUE(gate->changed.wait_for(hold, 20s, [&] { return gate->returned; }));
  }
  Settle();
  EXPECT_EQ(Dlg().uiMode, UiMode::SelectFile);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace korvane::testing
