// `--json`: every line on stdout is one event object with its kind, charger and time,
// human text goes to stderr, and the events tell the same story as the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli_fixture.h"

namespace korvane::testing {
namespace {

using nlohmann::json;

// A charger's name: its bridge's serial and where it is plugged in (the simulator's entry).
std::string NameOf(const SimProcess& charger) {
  // Joined from the same two parts that the found event of `list` also gives apart, as "serial"
  // and "location".
  return "SILICON_LABORATORIES-0001@" + charger.Location();
}

// "2026-12-17T08:58:32.527Z": UTC with milliseconds.
bool IsUtcTime(const std::string& text) {
  // Each 'd' stands for one digit and every other character for itself. Only the shape is held to,
  // not the ranges: "2026-99-99T99:99:99.999Z" passes too.
  static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd.dddZ";
  // Equal lengths (24 characters) let the loop index both strings with the one i.
  if (text.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
  }
  return true;
}

// Every line of stdout as an event; a line that is not an event fails the test.
std::vector<json> Events(const UpdaterResult& r) {
  std::vector<json> events;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    // With exceptions off, a line that does not parse becomes a discarded value, which is no
    // object, so the expectation below reports it with its text instead of a throw ending the
    // test.
    const json event = json::parse(line, nullptr, false);
    EXPECT_TRUE(event.is_object()) << "not an event: " << line;
    // EXPECT_TRUE lets the loop go on, so a bad line is skipped here: it fails the test and is
    // also missing from the returned events, while the lines after it are still checked.
    if (!event.is_object()) continue;
    // contains() has to come first: operator[] on a const json must not be given a key that is
    // absent.
    EXPECT_TRUE(event.contains("event") && event["event"].is_string()) << line;
    EXPECT_TRUE(event.contains("charger")) << line;
    EXPECT_TRUE(event.contains("time") && event["time"].is_string() &&
                IsUtcTime(event["time"].get<std::string>()))
        << line;
    events.push_back(event);
  }
  return events;
}

// Keeps the order of the output, so front() and back() of the result are the first and last event
// of that kind.
std::vector<json> OfKind(const std::vector<json>& events, const std::string& kind) {
  std::vector<json> found;
  std::copy_if(events.begin(), events.end(), std::back_inserter(found),
               [&](const json& e) { return e["event"] == kind; });
  return found;
}

// One charger serves the five commands in turn. SCOPED_TRACE names the command in a failure, but a
// failed ASSERT leaves the whole test, so the commands after it are not run.
TEST_F(CliTest, JsonEventsOfEachCommand) {
  StartCharger({"--line-rate", "--record", "@record"});
  // Each block takes two bytes more in the image than its data: 42 + 62 + 22 = 126 bytes.
  const Bytes image = Chain({Block(40, 1), Block(60, 2), Block(20, 3)});
  const std::string file = WriteUpdateFile("update.tp", image);

  {
    SCOPED_TRACE("list");
    const UpdaterResult r = Run({"list", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r;
    const std::vector<json> events = Events(r);
    // Exactly one event: `list` ends without a "result", unlike the other commands here.
    ASSERT_EQ(events.size(), 1u) << r;
    EXPECT_EQ(events[0]["event"], "found");
    EXPECT_EQ(events[0]["charger"], NameOf(*charger_));
    EXPECT_EQ(events[0]["node"], chargerPath_);
    EXPECT_EQ(events[0]["port"], chargerPath_);  // the port as Linux names it
    EXPECT_EQ(events[0]["serial"], "SILICON_LABORATORIES-0001");
    EXPECT_EQ(events[0]["location"], charger_->Location());
  }
  {
    SCOPED_TRACE("inspect");
    const UpdaterResult r = Run({"inspect", file, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r;
    const std::vector<json> events = Events(r);
    ASSERT_EQ(events.size(), 2u) << r;
    // The file's fingerprint, as flash tells it, then what flash would do with it.
    EXPECT_EQ(events[0]["event"], "fingerprint");
    EXPECT_EQ(events[0]["file"], "update.tp");
    // Two characters of the file for each byte of the image, and two more: 2 * 126 + 2 = 254.
    EXPECT_EQ(events[0]["size"], 2 * image.size() + 2);
    EXPECT_EQ(events[1]["event"], "result");
    EXPECT_EQ(events[1]["outcome"], "succeeded");
    EXPECT_EQ(events[1]["length"], image.size());
    // Compared as parsed JSON, so spacing and key order do not matter. Each offset is the sum of
    // the sizes before it: 0, 42, 42 + 62 = 104; the last block ends at 104 + 22 = 126, the length
    // above.
    EXPECT_EQ(events[1]["blocks"], json::parse(R"([{"offset":0,"size":42},{"offset":42,"size":62},
                                                   {"offset":104,"size":22}])"));
    EXPECT_EQ(events[1]["exit"], 0);
  }
  {
    SCOPED_TRACE("info");
    const UpdaterResult r = Run({"info", "--json", "--wait", "10"});
    ASSERT_EQ(r.exitCode, 0) << r;
    const std::vector<json> events = Events(r);
    // front() and back() below need at least one event.
    ASSERT_FALSE(events.empty()) << r;
    EXPECT_EQ(events.front()["event"], "found");
    // at(0) throws when there is no version event, which fails the test, where [0] would read past
    // the end.
    EXPECT_EQ(OfKind(events, "version").at(0)["version"], "V 1.05-C");
    EXPECT_EQ(OfKind(events, "ready").size(), 1u);
    EXPECT_EQ(events.back()["event"], "result");
    EXPECT_EQ(events.back()["exit"], 0);
    for (const json& e : events) EXPECT_EQ(e["charger"], NameOf(*charger_)) << e;
  }
  {
    SCOPED_TRACE("flash");
    const UpdaterResult r = Run({"flash", file, "--json", "--yes", "--wait", "10"});
    ASSERT_EQ(r.exitCode, 0) << r;
    // Record() gives an optional, so a record that is absent fails this as well as one with other
    // bytes.
    EXPECT_EQ(charger_->Record(), image);
    const std::vector<json> events = Events(r);
    // Progress counts the acknowledged bytes up to the whole image, never back.
    const std::vector<json> progress = OfKind(events, "progress");
    ASSERT_FALSE(progress.empty()) << r;
    for (std::size_t i = 0; i < progress.size(); ++i) {
      EXPECT_EQ(progress[i]["length"], image.size());
      if (i > 0) {
        // Strictly greater: an event that repeats the count before it fails too.
        EXPECT_GT(progress[i]["acknowledged"].get<int>(), progress[i - 1]["acknowledged"].get<int>());
      }
    }
    EXPECT_EQ(progress.back()["acknowledged"], image.size());
    std::vector<std::string> texts;
    for (const json& m : OfKind(events, "message")) texts.push_back(m["text"]);
    // The message may stand anywhere among the message events; only the result has to come last.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Updated Successfully!"), texts.end());
    EXPECT_EQ(events.back()["event"], "result");
    EXPECT_EQ(events.back()["outcome"], "succeeded");
    // The human text went to stderr.
    EXPECT_NE(r.err.find("Updated Successfully!"), std::string::npos) << r;
  }
  {
    SCOPED_TRACE("flash --all");
    const UpdaterResult r = Run({"flash", file, "--all", "--json", "--yes", "--wait", "10"});
    ASSERT_EQ(r.exitCode, 0) << r;
    const std::vector<json> events = Events(r);
    ASSERT_GE(events.size(), 2u) << r;
    // The file is read once, and its fingerprint told, before any charger is looked for.
    EXPECT_EQ(events[0]["event"], "fingerprint");
    EXPECT_EQ(events[0]["file"], "update.tp");
    // A SHA-256 digest is 32 bytes, so 64 hexadecimal digits.
    EXPECT_EQ(events[0]["sha256"].get<std::string>().size(), 64u);
    EXPECT_EQ(events[1]["event"], "found");
    EXPECT_EQ(events[1]["node"], chargerPath_);
    const std::vector<json> results = OfKind(events, "result");
    // One result for each charger, and a single charger is running. The summary over all of them
    // is human text, looked for on stderr below.
    ASSERT_EQ(results.size(), 1u) << r;
    EXPECT_EQ(results[0]["charger"], NameOf(*charger_));
    EXPECT_EQ(results[0]["outcome"], "succeeded");
    EXPECT_NE(r.err.find("1 of 1 charger updated"), std::string::npos) << r;
  }
}

TEST_F(CliTest, JsonTellsFailuresAndAsksNothing) {
  StartCharger({"--crc-error-on-block", "2"});
  const std::string file = WriteUpdateFile("update.tp", Chain({Block(40, 1), Block(40, 2)}));

  const UpdaterResult unasked = Run({"flash", file, "--json"});
  EXPECT_EQ(unasked.exitCode, 2) << unasked;
  // Not even a fingerprint event is printed when the confirmation is missing.
  EXPECT_EQ(unasked.out, "");
  // This has to be checked before the next run, which does send blocks to the same charger.
  EXPECT_TRUE(charger_->HeardOnlyPolls());

  const UpdaterResult failed = Run({"flash", file, "--json", "--yes", "--wait", "10"});
  // The exit codes tell the cases apart: 1 for a transfer that failed, 2 for a command line that
  // cannot go on, 4 for a refused file.
  EXPECT_EQ(failed.exitCode, 1) << failed;
  const std::vector<json> events = Events(failed);
  ASSERT_FALSE(events.empty()) << failed;
  const json& result = events.back();
  EXPECT_EQ(result["event"], "result");
  EXPECT_EQ(result["outcome"], "failed");
  EXPECT_EQ(result["exit"], 1);
  EXPECT_EQ(result["message"], "Update Error: Data transfer crc error!");
  const std::vector<json> boxes = OfKind(events, "message");
  ASSERT_FALSE(boxes.empty());
  // The error is told twice in the same words: in the last message event and in the result that
  // ends the output.
  EXPECT_EQ(boxes.back()["text"], "Update Error: Data transfer crc error!");
  EXPECT_EQ(boxes.back()["box"], true);

  // The first block is whole (length 0001, then AA), but the second announces 0005 bytes and only
  // BB and CC follow.
  const UpdaterResult refused =
      Run({"flash", dir_.Write("bad.tp", "0001AA0005BBCC").string(), "--all", "--json", "--yes"});
  EXPECT_EQ(refused.exitCode, 4) << refused;
  const std::vector<json> refusal = Events(refused);
  // Fingerprint and result only: the file is refused with no found event, though a charger is
  // running.
  ASSERT_EQ(refusal.size(), 2u) << refused;
  EXPECT_EQ(refusal[0]["event"], "fingerprint");
  EXPECT_EQ(refusal[1]["outcome"], "refused file");
  EXPECT_EQ(refusal[1]["exit"], 4);
}

}  // namespace
}  // namespace korvane::testing
