// The list's behaviour against a fake network and a real cache folder: fetching, the
// rows, taking a firmware, refusals, and a list closed while its work goes on. The
// background work runs when the test says, so every step is deterministic; one case runs
// it on real threads.
#include "shells/firmware_list/firmware_list.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "catalog/catalog_json.h"
#include "catalog/platform_crypto.h"
#include "support/catalog_signer.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;
using testing::CatalogSigner;
using testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

const std::string kBase = "https://maker.example/fw/";

class FakeNetwork final : public Fetcher {
 public:
  FetchResult Fetch(const std::string& address, const FetchLimits&) override {
    const std::lock_guard hold(lock);
    asked.push_back(address);
    FetchResult result;
    result.error.address = address;
    const auto found = files.find(address);
    if (offline) {
      result.error.failure = FetchFailure::HostNotFound;
    } else if (found == files.end()) {
      result.error.failure = FetchFailure::HttpStatus;
      result.error.httpStatus = 404;
    } else {
      result.bytes = found->second;
    }
    return result;
  }

  std::mutex lock;
  std::map<std::string, Bytes> files;
  std::vector<std::string> asked;
  bool offline = false;
};

// The network the list is given, forwarding to the test's, which outlives it.
class Forward final : public Fetcher {
 public:
  explicit Forward(Fetcher& to) : to_(to) {}
  FetchResult Fetch(const std::string& address, const FetchLimits& limits) override {
    return to_.Fetch(address, limits);
  }

 private:
  Fetcher& to_;
};

// Work held until the test runs it.
class HeldWork final : public BackgroundWork {
 public:
  void Run(std::function<void()> work) override { held.push_back(std::move(work)); }
  void RunAll() {
    while (!held.empty()) {
      auto work = std::move(held.front());
      held.pop_front();
      work();
    }
  }
  std::deque<std::function<void()>> held;
};

Bytes UpdateFileBytes(char fill) {
  const std::string text = "0004" + std::string(8, fill) + "0000\r\n";
  return Bytes(text.begin(), text.end());
}

class FirmwareListTest : public ::testing::Test {
 protected:
  // Versions 1.01, 1.02, ... in that order, each file beside the catalogue.
  Catalog Publish(UtcTime published, int count) {
    Catalog catalog;
    catalog.published = published;
    for (int i = 1; i <= count; ++i) {
      const std::string name = "kv-1.0" + std::to_string(i) + ".tp";
      const Bytes bytes = UpdateFileBytes(static_cast<char>('0' + i));
      CatalogEntry entry;
      entry.version = FirmwareVersion{1, static_cast<std::uint8_t>(i), std::nullopt};
      entry.file = name;
      entry.size = bytes.size();
      entry.sha256 = HexText(*Sha256Of(bytes));
      entry.released = std::chrono::floor<std::chrono::days>(published);
      entry.notes = {"Fix " + std::to_string(i), "修正 " + std::to_string(i)};
      catalog.firmware.push_back(entry);
      network.files[kBase + name] = bytes;
    }
    const std::string text = WriteCatalog(catalog);
    network.files[kBase + "CATALOG.json"] = Bytes(text.begin(), text.end());
    network.files[kBase + "CATALOG.json.sig"] = maker.Sign(text);
    SortNewestFirst(catalog.firmware);
    return catalog;
  }

  ListSource Source() {
    ListSource source;
    source.fetcher = std::make_unique<Forward>(network);
    CatalogClientSetup setup;
    setup.source = *ChooseCatalogSource(kBase).source;
    setup.cacheFolder = cache.path();
    setup.keys = keys;
    setup.now = [this] { return now; };
    source.setup = std::move(setup);
    return source;
  }

  std::unique_ptr<FirmwareList> Open(ListContext context = {}, BackgroundWork* background = nullptr) {
    return std::make_unique<FirmwareList>(Source(), std::move(context), background ? *background : work,
                                          [this] { ++wakes; });
  }

  // Runs the held work and delivers what it brought, as the window does on its wake.
  void Finish(FirmwareList& list) {
    const int before = wakes;
    work.RunAll();
    ASSERT_EQ(wakes, before + 1);
    ASSERT_TRUE(list.Deliver());
  }

  TempDir cache;
  FakeNetwork network;
  CatalogSigner maker;
  std::vector<TrustedKey> keys{maker.Trusted("maker")};
  UtcTime now = *ParseUtcTime("2026-12-17T12:00:00Z");
  HeldWork work;
  int wakes = 0;
};

TEST_F(FirmwareListTest, ListsTheVersionsNewestFirstWithTheChargersMarked) {
  Publish(*ParseUtcTime("2026-12-15T08:00:00Z"), 3);
  auto list = Open({FirmwareVersion{1, 2, std::nullopt}, std::nullopt});
  list->Start();
  EXPECT_EQ(list->Phase(), ListPhase::Fetching);
  EXPECT_EQ(list->OriginLine(), "Fetching the catalogue...");
  EXPECT_FALSE(list->CanTake(0));
  Finish(*list);

  EXPECT_EQ(list->Phase(), ListPhase::Listed);
  EXPECT_EQ(list->OriginLine(), kBase + "CATALOG.json: catalogue fetched just now");
  EXPECT_EQ(list->MessageLine(), "");
  ASSERT_EQ(list->Rows().size(), 3u);
  std::vector<std::string> versions, marks;
  for (const FirmwareRow& row : list->Rows()) {
    versions.push_back(row.version);
    marks.push_back(MarksText(row));
  }
  EXPECT_EQ(versions, (std::vector<std::string>{"V 1.03", "V 1.02", "V 1.01"}));
  EXPECT_EQ(marks, (std::vector<std::string>{"", "on the charger", "older than the charger's"}));
  EXPECT_EQ(list->Rows()[0].released, "2026-12-15");
  EXPECT_EQ(NotesText(list->Rows()[0]), "Fix 3\n\n修正 3");
  EXPECT_TRUE(list->CanTake(2));
  EXPECT_FALSE(list->CanTake(3));
}

// "Use this firmware": the file downloaded, checked against the catalogue, and handed
// over as the update file with its version and source, the bytes checked the bytes kept.
TEST_F(FirmwareListTest, TakesTheChosenFirmwareCheckedAgainstTheCatalogue) {
  const Catalog published = Publish(*ParseUtcTime("2026-12-15T08:00:00Z"), 3);
  auto list = Open();
  list->Start();
  Finish(*list);
  list->Take(1);
  EXPECT_EQ(list->Phase(), ListPhase::Downloading);
  EXPECT_EQ(list->MessageLine(), "Downloading V 1.02...");
  EXPECT_FALSE(list->CanTake(0));
  Finish(*list);

  ASSERT_EQ(list->Phase(), ListPhase::Taken);
  std::optional<CatalogFirmware> taken = list->TakeFirmware();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->file.name, "kv-1.02.tp");
  EXPECT_EQ(taken->file.bytes, network.files[kBase + "kv-1.02.tp"]);
  EXPECT_EQ(taken->file.sha256, published.firmware[1].sha256);
  EXPECT_TRUE(taken->file.check.Accepted());
  EXPECT_EQ(taken->origin.version, "1.02");
  EXPECT_EQ(taken->origin.from, kBase + "CATALOG.json");
  EXPECT_FALSE(list->TakeFirmware());  // handed over once
}

// A file that is not the one the catalogue lists is refused with its reason; nothing is
// taken, and another version can still be chosen.
TEST_F(FirmwareListTest, RefusesAFileThatIsNotTheCataloguesAndStaysOpen) {
  Publish(*ParseUtcTime("2026-12-15T08:00:00Z"), 2);
  network.files[kBase + "kv-1.02.tp"][6] ^= 1;  // one byte changed, the size kept
  auto list = Open();
  list->Start();
  Finish(*list);
  list->Take(0);
  Finish(*list);
  EXPECT_EQ(list->Phase(), ListPhase::Listed);
  EXPECT_NE(list->MessageLine().find("kv-1.02.tp is refused: its SHA-256 is "), std::string::npos)
      << list->MessageLine();
  EXPECT_FALSE(list->TakeFirmware());

  list->Take(1);
  Finish(*list);
  EXPECT_EQ(list->Phase(), ListPhase::Taken);
  EXPECT_EQ(list->TakeFirmware()->file.name, "kv-1.01.tp");
}

// Offline: the cached catalogue, saying how old it is; without one, why there is none.
TEST_F(FirmwareListTest, OfflineSaysHowOldTheCachedCatalogueIsOrWhyThereIsNone) {
  network.offline = true;
  auto none = Open();
  none->Start();
  Finish(*none);
  EXPECT_EQ(none->Phase(), ListPhase::NoCatalogue);
  EXPECT_TRUE(none->Rows().empty());
  EXPECT_EQ(none->OriginLine(), "The firmware catalogue cannot be used: cannot reach " + kBase +
                                    "CATALOG.json: the host name does not resolve (no network?), and no "
                                    "catalogue was fetched before");

  network.offline = false;
  Publish(*ParseUtcTime("2026-12-15T08:00:00Z"), 1);
  auto online = Open();
  online->Start();
  Finish(*online);
  network.offline = true;
  now += 49h;
  auto cached = Open();
  cached->Start();
  Finish(*cached);
  EXPECT_EQ(cached->Phase(), ListPhase::Listed);
  EXPECT_EQ(cached->Rows().size(), 1u);
  EXPECT_EQ(cached->OriginLine(), kBase + "CATALOG.json: offline (cannot reach " + kBase +
                                      "CATALOG.json: the host name does not resolve (no network?)): using the "
                                      "catalogue fetched 2 days ago, from the cache");
}

TEST_F(FirmwareListTest, ACatalogueOptionThatNamesNoCatalogueIsSaidAtOnce) {
  const ListSourceChoice choice = ChooseListSource("ftp://maker.example/fw/");
  ASSERT_FALSE(choice.source);
  FirmwareList list(OpenListSource(choice), {}, work, [this] { ++wakes; });
  list.Start();
  EXPECT_EQ(list.Phase(), ListPhase::NoCatalogue);
  EXPECT_EQ(list.OriginLine(), "The firmware catalogue cannot be used: --catalog: ftp://maker.example/fw/ is "
                               "not an https:// address, a catalogue file or a folder");
  EXPECT_TRUE(work.held.empty());
  EXPECT_EQ(ChooseListSource("").source->Text(), std::string(kMakerCatalogAddress));
}

// Cancel while fetching or downloading: the dialog goes at once; the work, ending later,
// reaches nothing of it, fetches nothing more and delivers nothing.
TEST_F(FirmwareListTest, AListClosedWhileItsWorkRunsIsNeverReachedByIt) {
  Publish(*ParseUtcTime("2026-12-15T08:00:00Z"), 1);
  auto fetching = Open();
  fetching->Start();
  fetching.reset();
  work.RunAll();
  EXPECT_EQ(wakes, 0);
  EXPECT_TRUE(network.asked.empty());

  auto downloading = Open();
  downloading->Start();
  Finish(*downloading);
  network.asked.clear();
  downloading->Take(0);
  downloading->Close();
  work.RunAll();
  EXPECT_EQ(wakes, 1);
  EXPECT_TRUE(network.asked.empty());
  EXPECT_FALSE(downloading->Deliver());
  EXPECT_EQ(downloading->Phase(), ListPhase::Downloading);
}

// The same road on real threads: the wake comes from another thread, the window's side
// delivers on its own.
TEST_F(FirmwareListTest, WorkRunsOnAThreadOfItsOwn) {
  Publish(*ParseUtcTime("2026-12-15T08:00:00Z"), 2);
  std::mutex lock;
  std::condition_variable woken;
  int wakesSeen = 0;
  const auto waitForWake = [&](int count) {
    std::unique_lock hold(lock);
    return woken.wait_for(hold, 30s, [&] { return wakesSeen >= count; });
  };
  WorkerThreads threads;
  FirmwareList list(Source(), {}, threads, [&] {
    const std::lock_guard hold(lock);
    ++wakesSeen;
    woken.notify_all();
  });
  list.Start();
  ASSERT_TRUE(waitForWake(1));
  ASSERT_TRUE(list.Deliver());
  list.Take(0);
  ASSERT_TRUE(waitForWake(2));
  ASSERT_TRUE(list.Deliver());
  EXPECT_EQ(list.TakeFirmware()->file.name, "kv-1.02.tp");
}

}  // namespace
}  // namespace korvane
