// Every way an update or a query ends, end to end through korvane-update --json against
// the simulator: the result event's reason and where it happened, and its exit code.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli_fixture.h"

namespace korvane::testing {
namespace {

using nlohmann::json;

// One row of the table below: the setup (charger options, file, command) and the ending it must
// lead to. The test checks the ending both in the process's exit code and in the JSON result
// event.
struct ReasonCase {
  const char* name;
  std::optional<std::vector<std::string>> charger;  // the simulator's options; none: no charger
  enum class File { Good, Empty, BrokenChain, Folder, Missing } file;
  const char* command;  // "flash" or "info"
  int exitCode;
  const char* reason;
  json where;  // the step, block and offset expected in the result, as far as given
};

// GoogleTest finds this overload through the type's namespace and prints the case's name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.name; }

class ReasonTest : public CliTest, public ::testing::WithParamInterface<ReasonCase> {};

TEST_P(ReasonTest, ResultNamesWhyAndWhere) {
  const ReasonCase& c = GetParam();
  if (c.charger) StartCharger(*c.charger);
  // Three blocks of 42 bytes: block 2 starts at 42, block 3 at 84.
  const Bytes image = Chain({Block(40, 1), Block(40, 2), Block(40, 3)});
  // The path is set before the switch because Folder creates a directory at it and Missing passes
  // it on with nothing written there.
  std::string file = dir_.File("update.tp").string();
  switch (c.file) {
    case ReasonCase::File::Good: file = WriteUpdateFile("update.tp", image); break;
    case ReasonCase::File::Empty: dir_.Write("update.tp", "\r\n"); break;
    case ReasonCase::File::BrokenChain: dir_.Write("update.tp", "0001AA0005BBCC\r\n"); break;
    case ReasonCase::File::Folder: std::filesystem::create_directory(file); break;
    case ReasonCase::File::Missing: break;
  }
  // With no charger the wait is expected to run out, so it is kept to 1; the other cases allow 10
  // for the charger to be found.
  std::vector<std::string> args{c.command, "--json", "--wait", c.charger ? "10" : "1"};
  // The std::string is needed because == on two const char* would compare addresses. Only flash
  // gets the file and --yes, so `file` plays no part in an info case.
  if (std::string(c.command) == "flash") args.insert(args.end(), {file, "--yes"});

  const UpdaterResult r = Run(args);

  EXPECT_EQ(r.exitCode, c.exitCode) << r;
  std::optional<json> result;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    const json event = json::parse(line);
    // If several result events came, the last would count; if none did, `result` stays empty and
    // the assertion below stops the test before it is dereferenced.
    if (event["event"] == "result") result = event;
  }
  ASSERT_TRUE(result) << r;
  EXPECT_EQ((*result)["exit"], c.exitCode) << *result;
  EXPECT_EQ((*result)["reason"], c.reason) << *result;
  // A field missing on either side reads as null, so one left out of `where` must be absent or
  // null in the result too. {{"offset", 3}} therefore also demands that no step or block is
  // reported.
  for (const char* field : {"step", "block", "offset"}) {
    EXPECT_EQ(result->value(field, json()), c.where.value(field, json())) << field << " " << *result;
  }
}

using F = ReasonCase::File;
const std::vector<std::string> kPaced{"--line-rate"};

// Puts the pacing option ahead of a case's own fault options: {"--short-version"} becomes
// {"--line-rate", "--short-version"}.
std::vector<std::string> Paced(std::vector<std::string> fault) {
  fault.insert(fault.begin(), "--line-rate");
  return fault;
}

// The exit codes fall into groups: 1 when the exchange with the charger fails, 3 when there is no
// charger, 4 when the file is at fault. The file cases still start a charger, so that its absence
// cannot be the reason reported. Rows without a place use json::object() because value() throws on
// a null json.
INSTANTIATE_TEST_SUITE_P(
    Endings, ReasonTest,
    ::testing::Values(
        ReasonCase{"BlockCrcError", Paced({"--crc-error-on-block", "3"}), F::Good, "flash", 1,
                   "block_crc_error", {{"block", 3}, {"offset", 84}}},
        ReasonCase{"BlockNoAck", Paced({"--no-reply-on-block", "2"}), F::Good, "flash", 1,
                   "block_no_ack", {{"block", 2}, {"offset", 42}}},
        ReasonCase{"BlockResendsExhausted", Paced({"--bad-replies-on-block", "2:4"}), F::Good, "flash", 1,
                   "block_resends_exhausted", {{"block", 2}, {"offset", 42}}},
        ReasonCase{"IdentifyAnsweredWrongly", Paced({"--wrong-identify-reply"}), F::Good, "flash", 1,
                   "handshake_bad_reply", {{"step", 4}}},
        ReasonCase{"ConfirmAnsweredWrongly", Paced({"--wrong-confirm-reply", "--speed", "1200"}), F::Good,
                   "flash", 1, "handshake_bad_reply", {{"step", 5}}},
        ReasonCase{"NoCharger", std::nullopt, F::Good, "flash", 3, "no_charger", json::object()},
        ReasonCase{"VersionNotRead", Paced({"--short-version"}), F::Good, "info", 1,
                   "version_read_failed", json::object()},
        ReasonCase{"EmptyFile", kPaced, F::Empty, "flash", 4, "file_empty", json::object()},
        ReasonCase{"BrokenChain", kPaced, F::BrokenChain, "flash", 4, "file_chain_broken",
                   {{"offset", 3}}},
        ReasonCase{"Folder", kPaced, F::Folder, "flash", 4, "file_not_regular", json::object()},
        ReasonCase{"MissingFile", kPaced, F::Missing, "flash", 4, "file_unreadable", json::object()}),
    ByName());

}  // namespace
}  // namespace korvane::testing
