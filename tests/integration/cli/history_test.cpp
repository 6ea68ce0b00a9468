// The update history end to end: what `korvane-update flash` and `flash --all` leave in
// the user's history for each ending, the file's fingerprint and --sha256, a run killed
// halfway, a history that cannot be written, and `korvane-update history`.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <cctype>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "many_chargers.h"

namespace korvane::testing {
namespace {

using nlohmann::json;

// The digest as coreutils computes it: a second opinion on the program's own.
std::string Sha256Sum(const std::string& path) {
  std::string out;
  // The quotes keep a path with spaces in one piece. If the command cannot be started the digest
  // stays empty, and the comparison with the program's digest fails.
  if (std::FILE* pipe = ::popen(("sha256sum '" + path + "'").c_str(), "r")) {
    char buffer[128];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    ::pclose(pipe);
  }
  // sha256sum prints the digest, then spaces and the file name, so the text before the first space
  // is the digest.
  return out.substr(0, out.find(' '));
}

// Shared by the tests below, which judge a run by the history file it leaves on disk as well as by
// what it prints.
class HistoryTest : public ManyChargersTest {
 protected:
  // The folder lies beside the fixture's runtime folder, under the same parent. Tests that seed
  // the history or block its folder build on this same place, so a change here must be made there
  // too.
  std::filesystem::path HistoryFile() const {
    return dir_.Runtime().parent_path() / "state" / "korvane-charger-update" / "history.jsonl";
  }
  // Every line of the history, each of which must parse.
  std::vector<json> Records() const {
    std::vector<json> records;
    // If no history was written the stream does not open and the result is empty, which the
    // callers' checks on the number of records then catch.
    std::ifstream in(HistoryFile());
    for (std::string line; std::getline(in, line);) {
      // With exceptions off, a broken line becomes a discarded value instead of a throw, so the
      // failure can show the line's text and the lines after it are still read.
      records.push_back(json::parse(line, nullptr, false));
      EXPECT_FALSE(records.back().is_discarded()) << "not a whole record: " << line;
    }
    return records;
  }
  std::string ThreeBlockFile() {
    // Each block has two length bytes before its content, so the blocks take 202, 152 and 102
    // bytes of the image and block 2 starts at offset 202.
    return WriteUpdateFile("three.tp", Chain({Block(200, 11), Block(150, 12), Block(100, 13)}));
  }
};

struct Ending {
  const char* name;
  std::vector<std::string> chargerArgs;
  // The empty file gets the same name, three.tp, so the checks on the name hold for every case.
  bool emptyFile;
  std::optional<std::string> answer;  // typed at the question; none: --yes
  const char* outcome;
  // Kept as JSON, like the block below, so that a case can expect null as well as a value.
  json reason;
  json block;
};

void PrintTo(const Ending& c, std::ostream* os) { *os << c.name; }

class HistoryEndingTest : public HistoryTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(HistoryEndingTest, FlashLeavesOneRecordOfHowItEnded) {
  const Ending& c = GetParam();
  const std::string file = c.emptyFile ? dir_.Write("three.tp", "").string() : ThreeBlockFile();
  StartCharger(c.chargerArgs);
  UpdaterRun run;
  run.args = {"flash", file, "--port", chargerPath_, "--wait", "10"};
  if (c.answer) {
    run.answer = c.answer;
  } else {
    run.args.push_back("--yes");
  }
  const UpdaterResult r = Run(run);
  // Which exit code it was does not matter here, only that the run ended with one; the ending is
  // judged from the record.
  ASSERT_TRUE(r.exitCode.has_value()) << r;

  const std::vector<json> records = Records();
  ASSERT_EQ(records.size(), 1u) << r;
  const json& record = records[0];
  EXPECT_EQ(record["program"], "korvane-update");
  EXPECT_EQ(record["version"], KORVANE_VERSION_TEXT);
  if (c.emptyFile) {
    // A refused file is refused before any charger is touched: none is named.
    EXPECT_TRUE(record["port"].is_null()) << record;
    EXPECT_TRUE(record["firmware_before"].is_null()) << record;
  } else {
    // This branch covers the declined update too: the firmware version is already known when the
    // user answers no, and it is recorded.
    EXPECT_EQ(record["port"], chargerPath_);
    EXPECT_EQ(record["firmware_before"], "V 1.05-C") << record;
  }
  EXPECT_EQ(record["file"]["name"], "three.tp");
  EXPECT_EQ(record["file"]["size"], std::filesystem::file_size(file));
  EXPECT_EQ(record["file"]["sha256"], Sha256Sum(file));
  EXPECT_EQ(record["outcome"], c.outcome) << record;
  EXPECT_EQ(record["reason"], c.reason) << record;
  // A record without a block reads as null here, which is what endings outside the transfer
  // expect. The record is const, so it must not be indexed with a key that may be absent.
  EXPECT_EQ(record.value("block", json()), c.block) << record;
  // Times are UTC text of fixed width, such as 2026-12-15T09:00:40Z, so comparing the strings
  // compares the times. Equal is allowed, as a run can end within the second it started.
  EXPECT_LE(record["started"].get<std::string>(), record["ended"].get<std::string>());
  // The fingerprint was told before the question.
  const std::string told = "SHA-256 " + Sha256Sum(file) + "  three.tp";
  ASSERT_NE(r.out.find(told), std::string::npos) << r;
  if (c.answer) {
    EXPECT_LT(r.out.find(told), r.out.find("Install Update?")) << r;
  }
}

// Block numbers count from 1. The bad handshake reply comes before any block is sent, so that
// failure has a reason but no block.
INSTANTIATE_TEST_SUITE_P(
    Endings, HistoryEndingTest,
    ::testing::Values(
        Ending{"Succeeded", {}, false, std::nullopt, "succeeded", nullptr, nullptr},
        Ending{"CrcErrorOnBlock2", {"--crc-error-on-block", "2"}, false, std::nullopt, "failed",
               "block_crc_error", 2},
        Ending{"HandshakeBadReply", {"--wrong-identify-reply"}, false, std::nullopt, "failed",
               "handshake_bad_reply", nullptr},
        Ending{"RefusedEmptyFile", {}, true, std::nullopt, "refused_file", "file_empty", nullptr},
        Ending{"Declined", {}, false, "n", "declined", "declined", nullptr}),
    ByName());

TEST_F(HistoryTest, FlashAllRecordsEachChargerByItsName) {
  const std::string file = ThreeBlockFile();
  AddChargers(2, {"--charger", "2", "--crc-error-on-block", "2"});

  const UpdaterResult r = Run({"flash", file, "--all", "--yes", "--wait", "20"});

  EXPECT_EQ(r.exitCode, 1) << r;
  std::map<std::string, json> byCharger;
  // The chargers are updated at the same time, so their records may come in either order; keying
  // them by name makes the checks independent of it.
  for (const json& record : Records()) byCharger[record["charger"].get<std::string>()] = record;
  ASSERT_EQ(byCharger.size(), 2u) << r;
  EXPECT_EQ(byCharger[names_[1]]["outcome"], "succeeded");
  EXPECT_EQ(byCharger[names_[2]]["reason"], "block_crc_error");
  for (const auto& [name, record] : byCharger) {
    // The port is only required to be named; which path each charger was given is not compared.
    EXPECT_TRUE(record["port"].is_string()) << record;
    EXPECT_EQ(record["file"]["sha256"], Sha256Sum(file));
  }
}

// --sha256: the file named by its digest, and nothing sent when it is another one.
struct DigestCase {
  const char* name;
  std::string digest;  // "@" stands for the file's own digest
  int exitCode;
  // Whether the charger is expected to hear anything beyond the monitor's polls.
  bool sent;
};

void PrintTo(const DigestCase& c, std::ostream* os) { *os << c.name; }

class Sha256OptionTest : public HistoryTest, public ::testing::WithParamInterface<DigestCase> {};

TEST_P(Sha256OptionTest, RefusesAnotherFileBeforeAnythingIsSent) {
  const DigestCase& c = GetParam();
  const std::string file = ThreeBlockFile();
  StartCharger({});
  std::string digest = c.digest;
  // The sign is replaced and the rest is kept: "@" becomes the 64 digits of the file's digest, and
  // "@0" becomes those digits and one more, 65 in all. The digest of a case must not be empty, as
  // its first character is read.
  if (digest.front() == '@') digest = Sha256Sum(file) + digest.substr(1);
  if (digest == "UPPER") {
    digest = Sha256Sum(file);
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& ch : digest) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }

  const UpdaterResult r =
      Run({"flash", file, "--port", chargerPath_, "--yes", "--wait", "10", "--sha256", digest});

  EXPECT_EQ(r.exitCode, c.exitCode) << r;
  EXPECT_EQ(!charger_->HeardOnlyPolls(), c.sent) << charger_->Log();
  // Only a well-formed digest of another file gives exit code 4, and that refusal is recorded. A
  // malformed digest ends with code 2, and its history is not looked at here.
  if (c.exitCode == 4) {
    const std::vector<json> records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["reason"], "file_digest_mismatch");
  }
}

// Upper and lower case digits are equally good. A digest of 65 digits, or one of 64 characters
// with a "g" among them, is refused as a wrong argument before it is compared with the file.
INSTANTIATE_TEST_SUITE_P(
    Digests, Sha256OptionTest,
    ::testing::Values(DigestCase{"Match", "@", 0, true}, DigestCase{"MatchInUpperCase", "UPPER", 0, true},
                      DigestCase{"Mismatch", std::string(64, '0'), 4, false},
                      DigestCase{"OneDigitTooMany", "@0", 2, false},
                      DigestCase{"NotHex", std::string(63, 'a') + "g", 2, false}),
    ByName());

TEST_F(HistoryTest, KilledHalfwayLeavesEveryEarlierRecordWhole) {
  const std::string small = ThreeBlockFile();
  std::vector<Bytes> blocks;
  // Eight blocks of 20002 bytes, length bytes included, make an image of 160016 bytes.
  for (std::uint8_t seed = 1; seed <= 8; ++seed) blocks.push_back(Block(20000, seed));
  const std::string large = WriteUpdateFile("large.tp", Chain(blocks));
  // The simulator has to keep to the pace of a real line, or the large image could be through
  // before the time limit and nothing would be killed halfway.
  StartCharger({"--line-rate"});
  // This run must finish, since its record is the one that has to survive the kill.
  ASSERT_EQ(Run({"flash", small, "--port", chargerPath_, "--yes", "--wait", "10"}).exitCode, 0);

  UpdaterRun killed;
  killed.args = {"flash", large, "--port", chargerPath_, "--yes", "--wait", "10"};
  killed.stdio = Stdio::Pipes;
  killed.bound = milliseconds(8000);  // 160 kB at 19200 baud take over a minute
  const UpdaterResult r = Run(killed);
  ASSERT_TRUE(r.hung) << "the update was not under way when it was killed\n" << r;
  // Running out of time alone could also mean the updater was still waiting for the charger; this
  // line shows that the transfer had begun.
  ASSERT_NE(r.out.find("Transferring"), std::string::npos) << r;

  const std::vector<json> records = Records();
  // The killed run leaves no record of its own, not even a partial line, so the count stays at
  // one.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["outcome"], "succeeded");
  EXPECT_EQ(records[0]["file"]["name"], "three.tp");
}

TEST_F(HistoryTest, AnUnwritableHistoryIsSaidOnceAndTheUpdateRuns) {
  // A file where the history's folder should be: no one, root included, can write there.
  std::filesystem::create_directories(dir_.Runtime().parent_path() / "state");
  std::ofstream(dir_.Runtime().parent_path() / "state" / "korvane-charger-update") << "in the way";
  const std::string file = ThreeBlockFile();
  StartCharger({"--record", "@record"});

  const UpdaterResult r = Run({"flash", file, "--port", chargerPath_, "--yes", "--wait", "10"});

  EXPECT_EQ(r.exitCode, 0) << r;
  EXPECT_TRUE(charger_->Record().has_value());
  const std::string said = "The update history cannot be written to ";
  ASSERT_NE(r.err.find(said), std::string::npos) << r;
  // The first and the last place the text is found are the same only if it occurs once. The fatal
  // check above is needed because two failed searches would also be equal.
  EXPECT_EQ(r.err.find(said), r.err.rfind(said)) << r;
}

TEST_F(HistoryTest, HistoryPrintsTheRecordsNewestLastOrAsStored) {
  // Oldest first, as the file stores them: a success, a failure with its block and offset, and a
  // refused file whose port, firmware, size and digest are null. The second names another program,
  // and the history shows it all the same.
  const std::vector<std::string> stored{
      R"({"started":"2026-12-15T09:00:00Z","ended":"2026-12-15T09:00:40Z","program":"korvane-update","version":"1.2.0","charger":null,"port":"COM3","firmware_before":"V 1.05-C","file":{"name":"a.tp","size":10,"sha256":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},"outcome":"succeeded","reason":null})",
      R"({"started":"2026-12-16T10:00:00Z","ended":"2026-12-16T10:00:05Z","program":"korvane-charger-update","version":"1.2.0","charger":null,"port":"COM4","firmware_before":"V 1.05-C","file":{"name":"b.tp","size":20,"sha256":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},"outcome":"failed","reason":"block_crc_error","block":2,"offset":202})",
      R"({"started":"2026-12-17T11:00:00Z","ended":"2026-12-17T11:00:01Z","program":"korvane-update","version":"1.2.0","charger":null,"port":null,"firmware_before":null,"file":{"name":"c.tp","size":null,"sha256":null},"outcome":"refused_file","reason":"file_unreadable"})"};
  std::filesystem::create_directories(HistoryFile().parent_path());
  {
    // The stream lives in a scope of its own so that it is flushed and closed before the updater
    // reads the file.
    std::ofstream out(HistoryFile());
    for (const std::string& line : stored) out << line << '\n';
  }

  const UpdaterResult table = Run({"history"}, Stdio::Pipes);
  ASSERT_EQ(table.exitCode, 0) << table;
  std::vector<std::string> lines;
  std::istringstream in(table.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // A heading and one line for each stored record, in stored order.
  ASSERT_EQ(lines.size(), 4u) << table;
  EXPECT_EQ(lines[0].rfind("started", 0), 0u) << table;
  EXPECT_NE(lines[1].find("2026-12-15T09:00:00Z"), std::string::npos) << table;
  // Only 16 of the digest's 64 digits are looked for, so the table is free to shorten it.
  EXPECT_NE(lines[1].find("aaaaaaaaaaaaaaaa"), std::string::npos) << table;
  EXPECT_NE(lines[2].find("failed: block_crc_error, block 2 at offset 202"), std::string::npos) << table;
  EXPECT_NE(lines[3].find("refused_file: file_unreadable"), std::string::npos) << table;

  const UpdaterResult last = Run({"history", "--json", "--last", "2"}, Stdio::Pipes);
  EXPECT_EQ(last.exitCode, 0) << last;
  // The stored lines come back byte for byte, not rebuilt from parsed JSON, and the two newest
  // keep their order.
  EXPECT_EQ(last.out, stored[1] + "\n" + stored[2] + "\n") << last;

  // Asking for the last zero records is refused as a wrong argument rather than answered with an
  // empty table.
  EXPECT_EQ(Run({"history", "--last", "0"}, Stdio::Pipes).exitCode, 2);
}

}  // namespace
}  // namespace korvane::testing
