// The firmware catalogue on the command line, end to end: the real korvane-update against
// a catalogue served on 127.0.0.1 (plain HTTP, which the updater takes from this computer
// only) and the simulator. Catalogues are signed with the build's test key.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/served_catalog.h"
#include "cli_fixture.h"
#include "history/history_file.h"

namespace korvane::testing {
namespace {

// The image an update file holds, as the charger receives it.
Bytes ImageOf(const std::string& text) {
  // The text is the length in hex, the fill, then the closing 0000 and a CRLF. For older_ that is
  // "0028", eighty 1s and "0000", which gives 00 28, forty bytes of 11 and 00 00: 44 bytes. The
  // length words and the empty block are part of what the charger is sent.
  Bytes image;
  // The loop ends at the CRLF, or before a lone last digit, so substr takes two digits on each
  // pass. Another character that is not a hex digit at the start of a pair would make stoi throw.
  for (std::size_t i = 0; i + 1 < text.size() && text[i] != '\r'; i += 2) {
    image.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  }
  return image;
}

class CatalogCliTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    ASSERT_TRUE(server_.Ready()) << "the catalogue server did not start";
    // Publish numbers the files by their place in this list, so older_ becomes 1.01 and newer_
    // becomes 1.02. The tests depend on this order.
    server_.Publish("fw", day1_, {{"kv-1.01.tp", older_}, {"kv-1.02.tp", newer_}});
  }
  std::string Catalog() const { return server_.Http("fw/"); }
  std::vector<nlohmann::json> History() const {
    std::vector<nlohmann::json> records;
    // The state folder is a sibling of the runtime folder, so the history belongs to this test
    // alone. Lines keep the order of the file, and a line that is not JSON makes parse throw and
    // fails the test.
    for (const std::string& line : ReadHistoryLines(dir_.Runtime().parent_path() / "state" /
                                                    "korvane-charger-update" / "history.jsonl")) {
      records.push_back(nlohmann::json::parse(line));
    }
    return records;
  }

  ServedCatalog server_;
  // Publish also takes the release date of its entries from this time, cut to the day, which is
  // why the tests look for 2026-12-01.
  const UtcTime day1_ = *ParseUtcTime("2026-12-01T00:00:00Z");
  const UtcTime day2_ = *ParseUtcTime("2026-12-02T00:00:00Z");
  const std::string older_ = UpdateFileText('1', 40);
  const std::string newer_ = UpdateFileText('2', 60);
};

TEST_F(CatalogCliTest, ListsTheCatalogueNewestFirst) {
  const UpdaterResult text = Run({"catalog", "--catalog", Catalog()});
  ASSERT_EQ(text.exitCode, 0) << text;
  // Publish hands 1.01 to WriteCatalog ahead of 1.02 and sorts only the copy it returns, so the
  // order seen here is not simply the order in which the test listed the files.
  const std::size_t first = text.out.find("V 1.02  released 2026-12-01  kv-1.02.tp");
  const std::size_t second = text.out.find("V 1.01  released 2026-12-01  kv-1.01.tp");
  EXPECT_NE(first, std::string::npos) << text;
  EXPECT_LT(first, second) << text;
  EXPECT_NE(text.err.find("signature valid"), std::string::npos) << text;

  const UpdaterResult json = Run({"catalog", "--catalog", Catalog(), "--json"});
  ASSERT_EQ(json.exitCode, 0) << json;
  // The whole of stdout is parsed as one JSON value, so with --json a second line of text beside
  // the event would fail the test.
  const nlohmann::json event = nlohmann::json::parse(json.out);
  EXPECT_EQ(event["event"], "catalog");
  ASSERT_EQ(event["firmware"].size(), 2u);
  EXPECT_EQ(event["firmware"][0]["version"], "1.02");
  // This is the size of the file's text, not of the image: 4 + 120 + 4 digits and a CRLF make 130
  // bytes, while the charger would receive 64.
  EXPECT_EQ(event["firmware"][0]["size"], newer_.size());
}

TEST_F(CatalogCliTest, CheckComparesTheChargersVersionWithTheNewest) {
  struct Case {
    const char* charger;
    int exitCode;
    const char* says;
  };
  // The three cases put the charger behind, level with and ahead of the catalogue's newest, 1.02.
  // Only the first exits with 5; a charger at 1.03-A is newer than anything listed and still
  // counts as up to date.
  for (const Case& c : {Case{"1.01", 5, "Newer firmware: V 1.02"}, Case{"1.02", 0, "Up to date"},
                        Case{"1.03-A", 0, "Up to date"}}) {
    SCOPED_TRACE(c.charger);
    StartCharger({"--version", c.charger});
    const UpdaterResult r = Run({"check", "--catalog", Catalog(), "--wait", "10"});
    EXPECT_EQ(r.exitCode, c.exitCode) << r;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r;
    // Newer firmware comes with the command that installs it from this same catalogue.
    const bool toldHow = r.out.find("Install it with: korvane-update flash --latest --catalog " + Catalog()) !=
                         std::string::npos;
    // The check works both ways: with exit code 5 the install command must be there, and with 0 it
    // must be absent.
    EXPECT_EQ(toldHow, c.exitCode == 5) << r;
  }
}

// The newest firmware is downloaded, checked against the catalogue, and is what the
// charger receives; the history says which version it was and where it came from.
TEST_F(CatalogCliTest, FlashLatestInstallsTheCataloguesNewestFile) {
  StartCharger({"--record", "@record", "--version", "1.01"});
  const UpdaterResult r = Run({"flash", "--latest", "--catalog", Catalog(), "--yes", "--wait", "10"});
  ASSERT_EQ(r.exitCode, 0) << r;
  // The record is compared with the decoded image, not with the file's text: 00 3C, sixty bytes of
  // 22 and 00 00. The 1.01 file differs in both length and fill, so the wrong choice would show.
  EXPECT_EQ(charger_->Record(), ImageOf(newer_));
  EXPECT_NE(r.out.find("Firmware V 1.02, released 2026-12-01"), std::string::npos) << r;
  const std::vector<nlohmann::json> records = History();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["outcome"], "succeeded");
  EXPECT_EQ(records[0]["file"]["version"], "1.02");
  // The history names the address of the catalogue file itself, although the command line gave
  // only its folder. The firmware file's own name is kept apart, under "name".
  EXPECT_EQ(records[0]["file"]["from"], server_.Http("fw/CATALOG.json"));
  EXPECT_EQ(records[0]["file"]["name"], "kv-1.02.tp");
}

// A version older than the charger's is refused before anything is sent, unless asked for.
TEST_F(CatalogCliTest, OlderFirmwareOnlyWhenAskedFor) {
  StartCharger({"--record", "@record", "--version", "1.02"});
  const UpdaterResult refused = Run({"flash", "--firmware", "1.01", "--catalog", Catalog(), "--yes", "--wait", "10"});
  EXPECT_EQ(refused.exitCode, 4) << refused;
  EXPECT_NE(refused.err.find("The file's firmware V 1.01 is older than the charger's V 1.02: nothing was "
                             "sent. Pass --allow-older to install it anyway."),
            std::string::npos)
      << refused;
  // This has to come before the second run, because the same simulator then receives a real
  // transfer and its log would no longer hold only polls.
  EXPECT_TRUE(charger_->HeardOnlyPolls()) << charger_->Log();

  const UpdaterResult allowed =
      Run({"flash", "--firmware", "1.01", "--allow-older", "--catalog", Catalog(), "--yes", "--wait", "10"});
  ASSERT_EQ(allowed.exitCode, 0) << allowed;
  EXPECT_EQ(charger_->Record(), ImageOf(older_));
  const std::vector<nlohmann::json> records = History();
  // The refused run leaves a record too, ahead of the successful one, so index 0 holds the reason
  // and index 1 the outcome of the update.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["reason"], "older_than_charger");
  EXPECT_EQ(records[1]["outcome"], "succeeded");
}

// What cannot be trusted or had is refused with its reason, and nothing is sent.
TEST_F(CatalogCliTest, RefusesWhatCannotBeTrusted) {
  StartCharger({});
  struct Case {
    const char* name;
    // Does the case's damage after the loop has published a good catalogue. The lambdas work on
    // the fixture's server, so building the table changes nothing yet.
    std::function<void()> spoil;
    std::vector<std::string> args;
    const char* says;
  };
  // The added space leaves the JSON readable but no longer the text that was signed. The replaced
  // file has the same 60 pairs as newer_, so its size still agrees with the catalogue and only the
  // digest can tell them apart.
  const Case cases[] = {
      {"a tampered catalogue", [&] { server_.Put("fw/CATALOG.json", server_.Get("fw/CATALOG.json") + " "); },
       {"--latest"}, "signature"},
      {"a tampered file", [&] { server_.Put("fw/kv-1.02.tp", UpdateFileText('3', 60)); }, {"--latest"},
       "SHA-256"},
      {"a truncated download", [&] { server_.Put("fw/kv-1.02.tp.truncate", ""); }, {"--latest"}, "kv-1.02.tp"},
      {"a version the catalogue does not list", [] {}, {"--firmware", "1.07"}, "lists no firmware 1.07"},
      {"an older catalogue than the one seen", [&] {
         server_.Publish("fw", day2_, {{"kv-1.01.tp", older_}, {"kv-1.02.tp", newer_}});
         // This run lets the updater see the catalogue of day2_. Without it, the day1_ catalogue
         // published next would have nothing newer to be compared with.
         ASSERT_EQ(Run({"catalog", "--catalog", Catalog()}).exitCode, 0);
         // Publish signs this one correctly as well, so the refusal must come from its date and
         // not from its signature.
         server_.Publish("fw", day1_, {{"kv-1.01.tp", older_}});
       },
       {"--latest"}, "older"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Writes the catalogue, its signature and both files again, which undoes what the previous
    // case changed in them.
    server_.Publish("fw", day1_, {{"kv-1.01.tp", older_}, {"kv-1.02.tp", newer_}});
    // Files from an earlier case could otherwise be served from the cache and hide the damage done
    // to the served copy.
    std::filesystem::remove_all(dir_.Runtime().parent_path() / "cache");
    // Publish does not touch this marker, so it has to go separately or the truncation would carry
    // over into later cases. Removing it when it is absent is not an error.
    std::filesystem::remove(server_.Root() / "fw/kv-1.02.tp.truncate");
    c.spoil();
    std::vector<std::string> args{"flash"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--catalog", Catalog(), "--yes", "--wait", "5"});
    const UpdaterResult r = Run(args);
    EXPECT_EQ(r.exitCode, 4) << r;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r;
    EXPECT_NE(r.err.find("nothing was sent"), std::string::npos) << r;
  }
  // One simulator runs through the whole loop and its log covers every case, so a single check at
  // the end is enough.
  EXPECT_TRUE(charger_->HeardOnlyPolls()) << charger_->Log();
}

// Fetched once, the catalogue and its files serve from the cache without the network,
// saying how old they are; with neither there is nothing to install.
TEST_F(CatalogCliTest, WorksOfflineFromTheCache) {
  StartCharger({"--record", "@record", "--version", "1.01"});
  // This run fills the cache with both the catalogue and the 1.02 file; the runs after Stop depend
  // on it.
  ASSERT_EQ(Run({"flash", "--latest", "--catalog", Catalog(), "--yes", "--wait", "10"}).exitCode, 0);
  const std::string address = Catalog();
  server_.Stop();

  const UpdaterResult listed = Run({"catalog", "--catalog", address});
  EXPECT_EQ(listed.exitCode, 0) << listed;
  EXPECT_NE(listed.err.find("offline"), std::string::npos) << listed;
  EXPECT_NE(listed.err.find("from the cache"), std::string::npos) << listed;
  const UpdaterResult again = Run({"flash", "--latest", "--catalog", address, "--yes", "--wait", "10"});
  EXPECT_EQ(again.exitCode, 0) << again;

  // Only the cache goes. The state folder beside it stays, so the failure that follows shows that
  // the catalogue itself was served from the cache.
  std::filesystem::remove_all(dir_.Runtime().parent_path() / "cache");
  const UpdaterResult nothing = Run({"catalog", "--catalog", address});
  EXPECT_EQ(nothing.exitCode, 4) << nothing;
  EXPECT_NE(nothing.err.find("cannot be used"), std::string::npos) << nothing;
  EXPECT_NE(nothing.err.find("Next: check this computer's connection"), std::string::npos) << nothing;
}

// After a failed update, the same file goes on again with one command, even when the file
// itself has gone.
TEST_F(CatalogCliTest, FlashAgainTakesTheLastFailedUpdatesFile) {
  const Bytes image = Chain({Block(40, 1), Block(40, 2), Block(40, 3)});
  const std::string file = WriteUpdateFile("update.tp", image);
  StartCharger({"--record", "@record", "--crc-error-on-block", "2"});
  ASSERT_EQ(Run({"flash", file, "--yes", "--wait", "10"}).exitCode, 1);
  // With the original gone, --again can succeed only from a copy the updater kept for itself.
  std::filesystem::remove(file);

  StartCharger({"--record", "@record"});
  const UpdaterResult r = Run({"flash", "--again", "--yes", "--wait", "10"});
  ASSERT_EQ(r.exitCode, 0) << r;
  // The second simulator has no fault set, and its record must equal the full three blocks. The
  // update therefore starts over from the first block and does not resume at block 2, where the
  // first run failed.
  EXPECT_EQ(charger_->Record(), image);
  EXPECT_NE(r.out.find("The last failed update's file: update.tp"), std::string::npos) << r;
}

TEST_F(CatalogCliTest, OneSourceOfTheFileIsNamed) {
  // The lists give no source, a file together with --latest, and --latest together with --again.
  // No x.tp is written, yet the result is a usage error, so the command line is judged before the
  // file.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"flash", "--yes"}, std::vector<std::string>{"flash", "x.tp", "--latest", "--yes"},
        std::vector<std::string>{"flash", "--latest", "--again", "--yes"}}) {
    const UpdaterResult r = Run(args);
    EXPECT_EQ(r.exitCode, 2) << r;
  }
  // One source is named here, so the command line is valid and the exit code is 4 instead of 2.
  // The test's own state folder holds no earlier failure to repeat.
  const UpdaterResult noAgain = Run({"flash", "--again", "--yes"});
  EXPECT_EQ(noAgain.exitCode, 4) << noAgain;
  EXPECT_NE(noAgain.err.find("No failed update is recorded"), std::string::npos) << noAgain;
}

}  // namespace
}  // namespace korvane::testing
